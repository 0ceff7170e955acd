/*
 * Builds sample photos with known metadata for the geotagging tests and reads them back.
 * WriteCameraPhoto fills a file in two passes, first through WriteExifTags and then directly
 * through libexiv2, while MetadataOf and ImageDataOf read a finished file from disk, so their
 * results can be compared before and after a change.
 */
#include "GeotagTestSupport.h"

#include "JpegHead.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <stdexcept>

std::map<std::string, std::string> MetadataOf(const QString& path) {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    // The keys start with Exif, Iptc or Xmp, so the three kinds cannot overwrite each other. A key
    // that occurs more than once, as repeatable IPTC datasets may, keeps only its last value.
    std::map<std::string, std::string> values;
    for (const auto& datum : image->exifData())
        values[datum.key()] = datum.toString();
    for (const auto& datum : image->iptcData())
        values[datum.key()] = datum.toString();
    for (const auto& datum : image->xmpData())
        values[datum.key()] = datum.toString();
    return values;
}

std::string ImageDataOf(const QString& path) {
    const std::string bytes = ReadFile(path);
    const JpegHeadEnd end =
        FindJpegHeadEnd(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // A malformed head and one that is cut short both end here, so a test fails instead of
    // comparing nothing.
    if (end.state != JpegHeadState::Found)
        throw std::runtime_error("no image data in " + path.toStdString());
    return bytes.substr(end.sosOffset);
}

void WriteCameraPhoto(const QString& path, bool withGpsTags) {
    WriteSampleJpeg(path, QDateTime(QDate(2016, 5, 12), QTime(10, 22, 35)), QStringLiteral("417"));
    std::vector<std::pair<QString, QString>> tags{
        {QStringLiteral("Exif.Image.Make"), QStringLiteral("Quindle Test Camera")},
        {QStringLiteral("Exif.Photo.ExposureTime"), QStringLiteral("1/800")},
        {QStringLiteral("Exif.Photo.FocalLength"), QStringLiteral("88/10")},
        {QStringLiteral("Xmp.dc.title"), QStringLiteral("Field 7, north edge")},
        {QStringLiteral("Xmp.xmp.Rating"), QStringLiteral("4")},
    };
    if (withGpsTags) {
        tags.push_back({QStringLiteral("Exif.GPSInfo.GPSLatitudeRef"), QStringLiteral("S")});
        tags.push_back({QStringLiteral("Exif.GPSInfo.GPSLatitude"), QStringLiteral("1/1 2/1 3/1")});
        tags.push_back({QStringLiteral("Exif.GPSInfo.GPSAltitude"), QStringLiteral("99/1")});
        tags.push_back({QStringLiteral("Exif.GPSInfo.GPSSpeed"), QStringLiteral("5/1")});
    }
    WriteExifTags(path, tags);
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    // writeMetadata replaces the file's metadata with what the image object holds; without this
    // read the EXIF and XMP tags written above would be erased.
    image->readMetadata();
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.City"] = "Tuttlingen";
    iptc["Iptc.Application2.Keywords"] = "survey";
    image->setIptcData(iptc);
    image->writeMetadata();
}
