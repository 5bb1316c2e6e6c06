// Any bytes as a configuration file: the loader either builds a working machine or refuses with
// an error for the user; it never crashes, hangs or reads out of bounds.
#include "LorenzMachine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    try {
        const QDomDocument Doc = TLorenzMachine::ParseConfigDocument(
            QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
        TLorenzMachine Machine(Doc);
        const QString Text = QStringLiteral("Lorem ipsum, dolor sit amet. ΨX n_");
        const QString Once = Machine.EncryptDecrypt(Text);
        if (Once.size() != Text.size())
            __builtin_trap();
        // One call per character must give what one call for the whole text gives.
        Machine.Reset();
        QString Piecewise;
        for (QChar C : Text)
            Piecewise += Machine.EncryptDecrypt(QString(C));
        if (Piecewise != Once)
            __builtin_trap();
    } catch (const ESkellmarError&) {
    }
    return 0;
}
