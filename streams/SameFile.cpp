#include "SameFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileIdentity FromStat(const struct stat& AInfo) {
    TFileIdentity Identity;
    Identity.Known = true;
    Identity.Exists = true;
    Identity.CharacterDevice = S_ISCHR(AInfo.st_mode);
    Identity.Device = AInfo.st_dev;
    Identity.Inode = AInfo.st_ino;
    return Identity;
}

} // namespace

TFileIdentity IdentityOfPath(const std::string& APath) {
    struct stat Info;
    if (APath.empty())
        return {};
    if (::stat(APath.c_str(), &Info) == 0)
        return FromStat(Info);
    // Not there yet: the folder it would be made in, and its name there. Trailing slashes
    // name a folder, which no output can be.
    const size_t Slash = APath.rfind('/');
    const std::string Folder = Slash == std::string::npos ? std::string(".")
                               : Slash == 0               ? std::string("/")
                                                          : APath.substr(0, Slash);
    const std::string Name = Slash == std::string::npos ? APath : APath.substr(Slash + 1);
    if (Name.empty() || ::stat(Folder.c_str(), &Info) != 0)
        return {};
    TFileIdentity Identity;
    Identity.Known = true;
    Identity.Device = Info.st_dev;
    Identity.Inode = Info.st_ino;
    Identity.Name = Name;
    return Identity;
}

TFileIdentity IdentityOfDescriptor(int AFd) {
    struct stat Info;
    if (::fstat(AFd, &Info) != 0)
        return {};
    return FromStat(Info);
}

bool SameFile(const TFileIdentity& A, const TFileIdentity& B) {
    if (!A.Known || !B.Known || A.CharacterDevice || B.CharacterDevice)
        return false;
    return A.Exists == B.Exists && A.Device == B.Device && A.Inode == B.Inode && A.Name == B.Name;
}

TFileClash FindFileClash(const std::vector<std::string>& AOutputs,
                         const std::vector<std::string>& AInputs) {
    std::vector<TFileIdentity> Outputs, Inputs;
    for (const std::string& Output : AOutputs)
        Outputs.push_back(IdentityOfPath(Output));
    for (const std::string& Input : AInputs)
        Inputs.push_back(IdentityOfPath(Input));
    const TFileIdentity StandardInput = IdentityOfDescriptor(STDIN_FILENO);
    const TFileIdentity StandardOutput = IdentityOfDescriptor(STDOUT_FILENO);
    TFileClash Clash;
    for (size_t o = 0; o < Outputs.size(); ++o) {
        Clash.OutputIndex = o;
        if (SameFile(Outputs[o], StandardInput)) {
            Clash.Kind = TFileClash::StandardInput;
            return Clash;
        }
        for (size_t i = 0; i < Inputs.size(); ++i)
            if (SameFile(Outputs[o], Inputs[i])) {
                Clash.Kind = TFileClash::Input;
                Clash.OtherIndex = i;
                return Clash;
            }
        if (SameFile(Outputs[o], StandardOutput)) {
            Clash.Kind = TFileClash::StandardOutput;
            return Clash;
        }
        for (size_t p = 0; p < o; ++p)
            if (SameFile(Outputs[o], Outputs[p])) {
                Clash.Kind = TFileClash::Output;
                Clash.OutputIndex = p;
                Clash.OtherIndex = o;
                return Clash;
            }
    }
    return {};
}
