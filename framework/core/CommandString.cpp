/*
 * Parses the command string with one 1-based position that the Proc helpers move forward.
 * readParameter recognises a single parameter for both callers, so they agree on where each one
 * starts and ends. Read stores the values and raises at an unknown parameter; WithoutPassword
 * notes the stretches to remove and cuts them out at the end, without raising that error.
 */
#include "framework/core/CommandString.h"
#include "common/Proc.h"
#include "platform/runtime/RuntimeError.h"
#include <QVector>
#include <utility>

namespace {

enum class Param { StdFile, Path, Pwd, Uid };

// One parameter read at pos (1-based); gives false at an unknown parameter, with its token.
bool readParameter(const QString& text, int& pos, Param& which, std::optional<QString>& value, QString& badToken)
{
    value.reset();
    QString token;
    // Without a "=" the parameter is still recognised but value stays unset, which lets the caller
    // tell "Pwd" from "Pwd=" with a token.
    auto withValue = [&](Param p) {
        which = p;
        if (Proc::MatchWord(text, pos, QStringLiteral("="))) {
            Proc::GetToken(text, pos, token);
            value = token;
        }
        return true;
    };
    // Keywords match as prefixes, so "StdFileX" is taken as StdFile and the next round then fails
    // at "X".
    if (Proc::MatchWord(text, pos, QStringLiteral("StdFile"))) {
        which = Param::StdFile;
        return true;
    }
    if (Proc::MatchWord(text, pos, QStringLiteral("Path")))
        return withValue(Param::Path);
    if (Proc::MatchWord(text, pos, QStringLiteral("Pwd")))
        return withValue(Param::Pwd);
    if (Proc::MatchWord(text, pos, QStringLiteral("Uid")))
        return withValue(Param::Uid);
    // Reads the offending token so that the error message can name it.
    Proc::GetToken(text, pos, badToken);
    return false;
}

}  // namespace

void CommandString::Read(const QString& text)
{
    int pos = 1;
    QString token;
    Proc::GetToken(text, pos, token);
    Title = token;
    Proc::GetToken(text, pos, token);
    AppName = token;
    // Matching the empty word serves as the test for the end of the text.
    while (!Proc::MatchWord(text, pos, QString())) {
        Param which{};
        std::optional<QString> value;
        QString bad;
        if (!readParameter(text, pos, which, value, bad))
            rt::raise(17777, QStringLiteral("modCommands::Main"),
                      QStringLiteral("Invalid parameter ") + bad + QStringLiteral(" in command string"));
        switch (which) {
        case Param::StdFile: StdFile = true; break;
        // A keyword without "=" leaves the member as it was, so it does not wipe a value given
        // earlier in the string.
        case Param::Path: if (value) Path = value; break;
        case Param::Pwd: if (value) Pwd = value; break;
        case Param::Uid: if (value) Uid = value; break;
        }
        Proc::MatchWord(text, pos, QStringLiteral(";"));
    }
}

QString CommandString::WithoutPassword(const QString& text)
{
    int pos = 1;
    QString token;
    // The title and the application name are stepped over unread, so that a title such as "Pwd" is
    // not taken for a parameter.
    Proc::GetToken(text, pos, token);
    Proc::GetToken(text, pos, token);
    QVector<std::pair<int, int>> cuts;  // 0-based [from, to) of each password parameter
    while (!Proc::MatchWord(text, pos, QString())) {
        // The cut starts at the keyword itself, so that the blank before it keeps its neighbours apart.
        int start = pos;
        // In "T A Pwd=x; Uid=u" the keyword starts at position 5. If reading stops right behind
        // the ";", at 11, the cut is [4, 10) counted from 0.
        while (start - 1 < text.size() && text[start - 1] == QLatin1Char(' '))
            ++start;
        Param which{};
        std::optional<QString> value;
        QString bad;
        if (!readParameter(text, pos, which, value, bad)) {
            // Behind an unknown parameter the reader can no longer tell where a password would
            // begin, so everything from there to the end is cut.
            cuts.push_back({start - 1, int(text.size())});
            break;
        }
        Proc::MatchWord(text, pos, QStringLiteral(";"));
        // Checked after the ";" has been read, so the separator goes with the password. The end is
        // limited to the text's length in case the position has run past it.
        if (which == Param::Pwd)
            cuts.push_back({start - 1, qMin(pos - 1, int(text.size()))});
    }
    QString out = text;
    // Removing from the back keeps the offsets of the earlier cuts valid.
    for (int i = int(cuts.size()) - 1; i >= 0; --i)
        out.remove(cuts[i].first, cuts[i].second - cuts[i].first);
    return out;
}
