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

#include <grp.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// The sanitizer build names a leak suppressions file in the source folder,
// which another user may not reach: the copy gets one beside the program.
const QString kLeakOptions = QStringLiteral("LSAN_OPTIONS");
const QString kSuppressions = QStringLiteral("suppressions=");

QString SuppressionsBeside(const CliCopy& cli) {
    return QDir(cli.Folder()).filePath(QStringLiteral("lsan.supp"));
}

void CopySuppressionsBeside(const CliCopy& cli) {
    const QString options = QProcessEnvironment::systemEnvironment().value(kLeakOptions);
    for (const QString& option : options.split(QLatin1Char(':')))
        if (option.startsWith(kSuppressions))
            QFile::copy(option.mid(kSuppressions.size()), SuppressionsBeside(cli));
}

QProcessEnvironment WithSuppressionsBeside(const CliCopy& cli) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(kLeakOptions))
        return environment;
    QStringList options = environment.value(kLeakOptions).split(QLatin1Char(':'));
    for (QString& option : options)
        if (option.startsWith(kSuppressions))
            option = kSuppressions + SuppressionsBeside(cli);
    environment.insert(kLeakOptions, options.join(QLatin1Char(':')));
    return environment;
}

// Runs the copy as the given user: supplementary groups dropped first, while
// the child still may, then the group, then the user. None: as the test's user.
std::function<void(QProcess&)> AsUser(const passwd* user, const CliCopy& cli) {
    if (user == nullptr)
        return {};
    return [uid = user->pw_uid, gid = user->pw_gid, &cli](QProcess& process) {
        process.setProcessEnvironment(WithSuppressionsBeside(cli));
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

// A copy of the program that the user can run, below the system's temporary
// folder or else below /tmp; none when neither lets the user in.
std::unique_ptr<CliCopy> CopyTheUserCanRun(const passwd* user) {
    for (const QString& parent : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        auto copy = std::make_unique<CliCopy>(parent);
        if (!copy->Problem().isEmpty())
            continue;
        CopySuppressionsBeside(*copy);
        OpenToEveryone(copy->Folder());
        const CliOutcome probe = copy->Run({QStringLiteral("--help")}, AsUser(user, *copy));
        if (probe.finished && probe.exitCode == 0)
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
        const CliOutcome failed = cli->Run(arguments, AsUser(other, *cli));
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
