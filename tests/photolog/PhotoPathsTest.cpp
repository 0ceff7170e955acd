/*
 * Checks that a photo path splits into folder and file name without losing a character, and that
 * separators convert in both directions. The Platform argument picks the rules, so those of
 * Windows and of other systems are both tested whichever system runs the tests. The last test
 * leaves the argument out and compares the result with Qt's own conversion.
 */
#include "PhotoPaths.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The folder keeps its closing separator or drive colon, so that folder and name put together give
// the path back; either may be empty.
struct PathCase {
    Platform platform;
    const char* path;
    const char* folder;
    const char* name;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << (c.platform == Platform::Windows ? "Windows " : "other ") << c.path;
}

class PathSplit : public testing::TestWithParam<PathCase> {};

} // namespace

TEST_P(PathSplit, FolderAndNameMakeThePath) {
    const PathCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(FolderOf(path, c.platform), QString::fromUtf8(c.folder));
    EXPECT_EQ(FileNameOf(path, c.platform), QString::fromUtf8(c.name));
    EXPECT_EQ(FolderOf(path, c.platform) + FileNameOf(path, c.platform), path);
}

// Under Windows rules "C:IMG.jpg" splits after the colon into "C:" and "IMG.jpg"; a slash added
// there would name a different folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathSplit,
    testing::Values(
        PathCase{Platform::Other, "/photos/flight 1/DSC_0042.JPG", "/photos/flight 1/",
                 "DSC_0042.JPG"},
        // Outside Windows a backslash or a colon is part of the name.
        PathCase{Platform::Other, "/photos/a\\b.jpg", "/photos/", "a\\b.jpg"},
        PathCase{Platform::Other, "C:\\photos\\IMG_7.jpg", "", "C:\\photos\\IMG_7.jpg"},
        PathCase{Platform::Other, "/photos/C:IMG.jpg", "/photos/", "C:IMG.jpg"},
        PathCase{Platform::Other, "IMG_0001.JPG", "", "IMG_0001.JPG"},
        PathCase{Platform::Other, "/photos/", "/photos/", ""},
        PathCase{Platform::Other, "", "", ""},
        PathCase{Platform::Windows, "C:\\photos\\IMG_7.jpg", "C:\\photos\\", "IMG_7.jpg"},
        PathCase{Platform::Windows, "C:/photos/sub\\IMG.jpg", "C:/photos/sub\\", "IMG.jpg"},
        PathCase{Platform::Windows, "C:\\photos/sub/IMG.jpg", "C:\\photos/sub/", "IMG.jpg"},
        PathCase{Platform::Windows, "C:IMG.jpg", "C:", "IMG.jpg"},
        PathCase{Platform::Windows, "\\\\server\\share\\IMG.jpg", "\\\\server\\share\\", "IMG.jpg"},
        PathCase{Platform::Windows, "IMG_0001.JPG", "", "IMG_0001.JPG"}));

TEST(NativeSeparators, WindowsShowsBackslashesAndOpensWithSlashes) {
    const QString mixed = QStringLiteral("C:/Flights\\May/photos\\");
    EXPECT_EQ(ToNativeSeparators(mixed, Platform::Windows),
              QStringLiteral("C:\\Flights\\May\\photos\\"));
    EXPECT_EQ(FromNativeSeparators(mixed, Platform::Windows),
              QStringLiteral("C:/Flights/May/photos/"));
    // The doubled backslash in front must survive the round trip: a conversion that merged the two
    // would turn the share into another path.
    const QString unc = QStringLiteral("\\\\server\\share\\IMG.jpg");
    EXPECT_EQ(ToNativeSeparators(FromNativeSeparators(unc, Platform::Windows), Platform::Windows),
              unc);
}

TEST(NativeSeparators, ElsewhereEveryCharacterStays) {
    const QString path = QStringLiteral("/photos/a\\b/c.jpg");
    EXPECT_EQ(ToNativeSeparators(path, Platform::Other), path);
    EXPECT_EQ(FromNativeSeparators(path, Platform::Other), path);
}

TEST(NativeSeparators, ThisPlatformAgreesWithQt) {
    // Holds both separators, so on Windows each conversion has something to change, while
    // elsewhere neither may change it.
    const QString path = QStringLiteral("/photos/a\\b/c.jpg");
    EXPECT_EQ(ToNativeSeparators(path), QDir::toNativeSeparators(path));
    EXPECT_EQ(FromNativeSeparators(path), QDir::fromNativeSeparators(path));
}
