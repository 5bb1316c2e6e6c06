#include "LorenzTools.h"

int TLorenzTools::LastRowOf(QChar AAsciiValue) const {
    int Found = -1;
    for (int i = 0; i < int(FCharacters.size()); ++i)
        if (FCharacters[i].ASCII() == AAsciiValue)
            Found = i;
    return Found;
}

void TLorenzTools::ConvertASCIIToBaudot(QChar AAsciiValue, QList<qint32>& ABaudot) const {
    const int Row = LastRowOf(AAsciiValue);
    if (Row >= 0)
        ABaudot = FCharacters[Row].Baudot();
}

QChar TLorenzTools::ConvertBaudotToASCII(const QList<qint32>& ABaudotValue) const {
    QChar Result = u'n';
    for (const TLorenzCharacter& Row : FCharacters) {
        const QList<qint32>& Code = Row.Baudot();
        // The comparison runs over the row's code; a shorter value cannot match it.
        if (ABaudotValue.size() < Code.size())
            continue;
        bool Match = true;
        for (qsizetype i = 0; i < Code.size() && Match; ++i)
            Match = Code[i] == ABaudotValue[i];
        if (Match)
            Result = Row.ASCII();
    }
    return Result;
}
