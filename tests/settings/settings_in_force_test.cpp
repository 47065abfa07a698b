// Which value of a setting is in force: an option over the environment over the settings file
// over the default, the demo engine over all, and options that cannot be read refused.
#include "settings/settings_in_force.h"

#include <gtest/gtest.h>

#include "serp/profile.h"
#include "text/charset_converter.h"

namespace tavrinel::settings {
namespace {

struct Sources {
    bool option;
    bool environment;
    bool file;
};

// For template and profile, every mix of the three sources: the first set one wins.
TEST(ResolveSettings, AnOptionOverTheEnvironmentOverTheFileOverTheDefault) {
    for (int mix = 0; mix < 8; ++mix) {
        const Sources set{(mix & 4) != 0, (mix & 2) != 0, (mix & 1) != 0};
        SCOPED_TRACE(mix);
        GivenSettings given;
        EnvironmentSettings environment;
        FileSettings file;
        if (set.option) {
            given.searchUrlTemplate = "http://option/s?wd={关键字}";
            given.profile = "classic";
        }
        if (set.environment) {
            environment.searchUrlTemplate = "http://environment/s?wd={关键字}";
            environment.profile = "current";
        }
        if (set.file) {
            file.searchTemplate = "http://file/s?wd={关键字}";
            file.profile = "classic";
        }
        const SettingsInForce settings = ResolveSettings(given, environment, &file);
        const std::string expected = set.option        ? "option"
                                     : set.environment ? "environment"
                                     : set.file        ? "file"
                                                       : "www.baidu.com";
        EXPECT_NE(text::SystemToUtf8(settings.run.searchUrlTemplate).find(expected),
                  std::string::npos)
            << text::SystemToUtf8(settings.run.searchUrlTemplate);
        const serp::Profile profile = set.option        ? serp::Profile::kClassic
                                      : set.environment ? serp::Profile::kCurrent
                                      : set.file        ? serp::Profile::kClassic
                                                        : serp::kDefaultProfile;
        EXPECT_EQ(settings.run.profile, profile);
    }
}

TEST(ResolveSettings, TheDemoEngineDecidesWhereToSearchAndNothingElse) {
    GivenSettings given;
    given.searchUrlTemplate = "http://option/s?wd={关键字}";
    given.demoEngine = {"http://127.0.0.1:9/s?wd={关键字}", "http://127.0.0.1:9"};
    FileSettings file;
    file.profile = "classic";
    file.parallel = 4;
    const SettingsInForce settings = ResolveSettings(given, {}, &file);
    EXPECT_EQ(settings.run.searchUrlTemplate,
              text::Utf8ToSystem("http://127.0.0.1:9/s?wd={关键字}"));
    EXPECT_EQ(settings.run.searchSiteRoot, "http://127.0.0.1:9");
    EXPECT_EQ(settings.run.profile, serp::Profile::kClassic);
    EXPECT_EQ(settings.run.parallel, 4);
}

TEST(ResolveSettings, ANameThatIsNoProfileIsPassedOver) {
    EnvironmentSettings environment;
    environment.profile = "modern";
    FileSettings file;
    file.profile = "classic";
    EXPECT_EQ(ResolveSettings({}, environment, &file).run.profile, serp::Profile::kClassic);
}

TEST(ResolveSettings, TheHarvestsSettingsComeFromTheOptionElseTheFile) {
    FileSettings file;
    file.delay = run::DelayRange{2, 5};
    file.retries = 7;
    file.proxy = "http://127.0.0.1:3128";
    file.database = "from-file.db";
    GivenSettings given;
    given.delay = "0.5";
    given.database = "given.db";
    const SettingsInForce settings = ResolveSettings(given, {}, &file);
    ASSERT_TRUE(settings.delay.has_value());
    EXPECT_EQ(settings.delay->maxSeconds, 0.5);
    EXPECT_EQ(settings.retries, 7);
    EXPECT_FALSE(settings.cooldownSeconds.has_value());
    EXPECT_EQ(settings.proxy, "http://127.0.0.1:3128");
    EXPECT_EQ(settings.database, "given.db");
    EXPECT_EQ(settings.run.parallel, 1);
    // Without a file nothing but the defaults.
    const SettingsInForce bare = ResolveSettings({}, {}, nullptr);
    EXPECT_FALSE(bare.delay.has_value());
    EXPECT_TRUE(bare.database.empty());
    EXPECT_EQ(bare.run.profile, serp::kDefaultProfile);
}

// The window resolves its settings again once its dialog changed the file: what the command
// line and the environment set still wins.
TEST(ResolveSettings, ResolvedAgainOverAChangedFileTheOptionsAndTheEnvironmentStay) {
    GivenSettings given;
    given.profile = "classic";
    EnvironmentSettings environment;
    environment.searchUrlTemplate = "http://environment/s?wd={关键字}";
    FileSettings before;
    before.file = "/home/u/.config/tavrinel/tavrinel.toml";
    before.parallel = 2;
    const SettingsInForce first = ResolveSettings(given, environment, &before);
    EXPECT_EQ(first.settingsFile, before.file);

    FileSettings changed = before;
    changed.profile = "current";
    changed.searchTemplate = "http://file/s?wd={关键字}";
    changed.parallel = 3;
    const SettingsInForce again = ResolveSettings(first.given, first.environment, &changed);
    EXPECT_EQ(again.run.profile, serp::Profile::kClassic);
    EXPECT_EQ(text::SystemToUtf8(again.run.searchUrlTemplate), "http://environment/s?wd={关键字}");
    EXPECT_EQ(again.run.parallel, 3);
    EXPECT_EQ(again.origins.at("profile"), "option");
    EXPECT_TRUE(ResolveSettings({}, {}, nullptr).settingsFile.empty());
}

TEST(ResolveSettings, OnlyADelayAboveNothingPacesTheRuns) {
    const struct {
        std::optional<run::DelayRange> delay;
        bool paced;
    } cases[] = {
        {std::nullopt, false}, {run::DelayRange{0, 0}, false}, {run::DelayRange{0, 1}, true}};
    for (const auto& c : cases) {
        FileSettings file;
        file.delay = c.delay;
        EXPECT_EQ(PacedRunSettings(ResolveSettings({}, {}, &file)).pacer != nullptr, c.paced);
    }
}

TEST(ResolveSettings, AnOptionThatCannotBeReadIsRefusedByName) {
    const struct {
        std::string GivenSettings::*option;
        const char* value;
        const char* named;
    } cases[] = {
        {&GivenSettings::delay, "2-1", "--delay"},
        {&GivenSettings::delay, "x", "--delay"},
        {&GivenSettings::cooldown, "-3", "--cooldown"},
        {&GivenSettings::retries, "1000", "--retries"},
        {&GivenSettings::retries, "2x", "--retries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        GivenSettings given;
        given.*c.option = c.value;
        try {
            ResolveSettings(given, {}, nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.named)) << error.what();
        }
    }
}

}  // namespace
}  // namespace tavrinel::settings
