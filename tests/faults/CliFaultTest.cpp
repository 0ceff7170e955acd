// The photo folder read-only, through the command line. Root writes into any
// folder, so as root the program runs as the unprivileged user "nobody" there:
// a copy of it, with the flight beside it, in a folder that user can reach.

#include "FaultSupport.h"

#include "CliCopy.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

#if defined(_WIN32)

TEST(CliFault, ReadOnlyPhotoFolderFailsWithAMessageAndKeepsTheEarlierLog) {
    GTEST_SKIP() << "a folder its user may not write needs POSIX permissions; Windows' "
                    "read-only mark does not keep files out of a folder";
}

#else

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Runs the child as the given user: supplementary groups dropped first, while
// the child still may, then the group, then the user. None: as the test's user.
std::function<void(QProcess&)> AsUser(const passwd* user) {
    if (user == nullptr)
        return {};
    return [uid = user->pw_uid, gid = user->pw_gid](QProcess& process) {
        process.setChildProcessModifier([uid, gid] {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(125);
        });
    };
}

// Lets every user enter the folders below a folder and read their files.
void OpenToEveryone(const QString& folder) {
    constexpr QFileDevice::Permissions kRead = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther;
    constexpr QFileDevice::Permissions kEnter =
        kRead | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(folder, kEnter);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        QFile::setPermissions(entry.filePath(),
                              entry.isDir() || entry.isExecutable() ? kEnter : kRead);
    }
}

// Whether the user can run the copy. A shell, which every user can run, tries
// it: a start that fails in QProcess's child after the user has changed upsets
// the leak checker of the sanitizer build.
bool UserCanRun(const CliCopy& copy, const passwd* user) {
    QProcess process;
    if (const auto asUser = AsUser(user))
        asUser(process);
    process.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("\"$0\" --help >/dev/null"), copy.Program()});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A copy of the program that the user can run, below the system's temporary
// folder or else below /tmp; none when neither lets the user in.
std::unique_ptr<CliCopy> CopyTheUserCanRun(const passwd* user) {
    for (const QString& parent : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        auto copy = std::make_unique<CliCopy>(parent);
        if (!copy->Problem().isEmpty())
            continue;
        OpenToEveryone(copy->Folder());
        if (UserCanRun(*copy, user))
            return copy;
    }
    return nullptr;
}

TEST(CliFault, ReadOnlyPhotoFolderFailsWithAMessageAndKeepsTheEarlierLog) {
    const passwd* other = nullptr;
    if (geteuid() == 0) {
        other = getpwnam("nobody");
        if (other == nullptr)
            GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
    }
    const std::unique_ptr<CliCopy> cli = CopyTheUserCanRun(other);
    if (cli == nullptr)
        GTEST_SKIP() << "\"nobody\" cannot run a copy of the program in "
                     << QDir::tempPath().toStdString() << " nor in /tmp";

    SampleFlightPlan plan;
    plan.events = 5;
    const SampleFlight flight =
        WriteSampleFlight(QDir(cli->Folder()).filePath(QStringLiteral("flight")), plan);
    OpenToEveryone(cli->Folder());
    const QStringList arguments =
        InEnglish({QStringLiteral("--quiet"), QStringLiteral("--log"), flight.logPath,
                   QStringLiteral("--photo"), flight.photoPaths[0]});
    ASSERT_EQ(cli->Run(arguments).exitCode, 0);
    const QString photolog = PhotologPathOf(flight.photoFolder);
    const std::string earlier = ReadFile(photolog);
    ASSERT_FALSE(earlier.empty());

    {
        ReadOnlyFolder readOnly(flight.photoFolder);
        const CliOutcome failed = cli->Run(arguments, AsUser(other));
        EXPECT_TRUE(failed.finished);
        EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
        // The one message names the photo log: the run failed there, not before.
        EXPECT_TRUE(failed.err.startsWith("Cannot write the photo log " + photolog))
            << failed.err.toStdString();
        EXPECT_EQ(failed.err.count(QLatin1Char('\n')), 1) << failed.err.toStdString();
        EXPECT_EQ(ReadFile(photolog), earlier);
    }
    QFile::remove(photolog);
    EXPECT_EQ(cli->Run(arguments).exitCode, 0);
    EXPECT_EQ(ReadFile(photolog), earlier);
}

} // namespace

#endif
