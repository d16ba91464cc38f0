// Time of one log-in check against a settings file holding the default
// hashes: the stored password (one key derivation), and the second password
// or a wrong one (two derivations, the worst case).
#include "passwords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vk4410EV.ini"));
    constexpr int kRuns = 7;
    const struct {
        const char *what;
        QString typed;
        bool expected;
    } cases[] = {
        {"stored password", QString::number(Security::DefaultPasswordNumber), true},
        {"second password", QStringLiteral("kwoz"), true},
        {"wrong password", QStringLiteral("wrong"), false},
    };
    bool allRight = true;
    for (const auto &c : cases) {
        std::vector<qint64> us;
        for (int i = 0; i < kRuns; ++i) {
            QElapsedTimer t;
            t.start();
            allRight = CheckLoginPassword(c.typed, file) == c.expected && allRight;
            us.push_back(t.nsecsElapsed() / 1000);
        }
        std::sort(us.begin(), us.end());
        std::printf("log-in check, %-16s median %7.1f ms, slowest %7.1f ms (%d runs)\n", c.what,
                    us[kRuns / 2] / 1000.0, us.back() / 1000.0, kRuns);
    }
    if (!allRight)
        std::printf("a check gave the wrong answer\n");
    return allRight ? 0 : 1;
}
