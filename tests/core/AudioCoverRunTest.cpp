// An audio file with a cover picture, converted under every video profile:
// the picture never becomes a video track, and the sound converts.
#include "ConvertOperation.h"
#include "ConvertRunner.h"
#include "FormatUtils.h"
#include "KTMediaLoader.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QString title(const QVariantMap& profile)
{
    return profile.value(QStringLiteral("title")).toString();
}

// Fills, converts and checks the items; each item's output must hold sound
// and no picture.
void convertAndCheck(const QList<KTMediaPtr>& items)
{
    std::vector<std::unique_ptr<ConvertOperation>> jobs;
    std::vector<ConvertOperation*> raw;
    for (const KTMediaPtr& item : items) {
        jobs.push_back(std::make_unique<ConvertOperation>(item));
        raw.push_back(jobs.back().get());
    }
    testsupport::runJobs(raw, 4);
    for (const auto& job : jobs) {
        const KTMediaPtr item = job->mediaToConvert();
        const std::string name = item->strFmtName().toStdString();
        ASSERT_EQ(item->eumCvtState(), KTStateFinished) << name << ": " << job->failureReason().toStdString();
        const QJsonObject probe = testsupport::ffprobe(job->outputPath());
        EXPECT_TRUE(testsupport::streamOf(probe, "video").isEmpty()) << name;
        EXPECT_FALSE(testsupport::streamOf(probe, "audio").isEmpty()) << name;
    }
}

} // namespace

TEST(AudioCoverRun, EveryVideoProfileConvertsTheSoundOnly)
{
    testsupport::SettingsSandbox sandbox;
    const FormatUtils& utils = *FormatUtils::sharedInstance();
    QList<KTMediaPtr> items;
    int n = 0;
    for (const QVariantMap& profile : utils.aryDevices() + utils.aryVideoFmts()) {
        auto item = testsupport::probedItem(testsupport::mediaPath("androidx/bear-id3.mp3"),
                                            QStringLiteral("cover%1").arg(n++), QString());
        ASSERT_EQ(item->eumMediaType(), MVMediaTypeAudio);
        utils.fillMediaWithFmtName(item, title(profile));
        items << item;
    }
    ASSERT_EQ(items.size(), 23);
    convertAndCheck(items);
}

// With the iBooks Author setting on, every added item takes that profile;
// an audio file with a cover converts under it by default.
TEST(AudioCoverRun, IBooksAuthorDefaultConverts)
{
    testsupport::SettingsSandbox sandbox;
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(SettingsKeys::UseIBooksAuthor), true);
    auto item = KTMedia::create();
    item->setFilePath(testsupport::mediaPath("androidx/bear-id3.mp3"));
    item->setStrOutFileName(QStringLiteral("ibooks"));
    auto loader = KTMediaLoader::create();
    loader->setMakesThumbnails(false);
    loader->loadMediasWithMediaArray({item});
    loader->waitUntilDone();
    ASSERT_EQ(item->strFmtName(), QStringLiteral("iBooks Author (m4v/m4a)"));
    convertAndCheck({item});
}
