// The files shipped beside the program, as committed: the default settings file through the
// real settings model, and the alarm sound's format.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/settings_model.h"
#include "lock/lock_state.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kAssets = VARDEX_ASSETS_DIR;

// A record that differs from the defaults in every field a load sets, so each must be read.
void Scribble(config::Settings& s)
{
    s.lockPassword = "stale";
    s.timeOutText = "99";
    s.powerMode = 2;
    s.lockStyle = 1;
    s.shutDown = s.startUp = s.logFile = s.adminOnly = true;
    s.hotKey = 1;
    s.scrollText = {"stale"};
}

// A fresh installation, for the default profile and for a user whose profile has no section yet.
TEST(DefaultSettingsFile, LoadsToTheDefaults)
{
    for (const char* profile : {".Default", "alice"}) {
        SCOPED_TRACE(profile);
        TempDir dir;
        const std::string file = dir.File("Vardex.dat");
        WriteFileBytes(file, ReadFileBytes(kAssets + "/Vardex.dat"));
        lock::LockState lockState;
        lockState.adminPassword = "before";

        config::SettingsEnvironment env;
        env.settingsFileName = file;
        env.bootFileName = dir.File("msdos.sys");  // none: a machine without boot options
        env.currentProfile = profile;
        env.currentUserName = "alice";
        config::SettingsModel model(env, lockState);
        config::Settings& s = model.Record();
        Scribble(s);

        ASSERT_NO_THROW(model.ReloadSettings());

        EXPECT_EQ(s.lockPassword, "");
        EXPECT_EQ(s.timeOutText, "15");
        EXPECT_EQ(s.powerMode, 0);  // "None"
        EXPECT_EQ(s.lockStyle, 0);  // "Vardex Screen"
        EXPECT_FALSE(s.shutDown);
        EXPECT_FALSE(s.startUp);
        EXPECT_FALSE(s.logFile);
        EXPECT_EQ(s.hotKey, platform::kShortCutCtrlBackquote);
        EXPECT_FALSE(s.scrollText.empty());
        EXPECT_NE(s.scrollText, config::Settings{}.scrollText);
        // No administrator: every user sees the Admin tab, and no second password unlocks.
        EXPECT_TRUE(s.adminTabVisible);
        EXPECT_FALSE(s.adminOnly);
        EXPECT_EQ(lockState.adminPassword, "before");
        EXPECT_FALSE(s.currentTimeLimit);
        EXPECT_FALSE(s.modified);
        EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(kAssets + "/Vardex.dat"));  // a load writes nothing
    }
}

std::uint32_t Le(const std::string& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// sndPlaySound plays plain PCM; a short sound, since a wrong password plays it at once.
TEST(AlarmSound, IsAShortPcmWave)
{
    const std::string wav = ReadFileBytes(kAssets + "/alarm.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le(wav, 20, 2), 1u);  // PCM
    const std::uint32_t channels = Le(wav, 22, 2), rate = Le(wav, 24, 4), bits = Le(wav, 34, 2);
    EXPECT_EQ(channels, 1u);
    EXPECT_TRUE(rate == 11025 || rate == 22050) << rate;
    EXPECT_TRUE(bits == 8 || bits == 16) << bits;
    const std::size_t data = 12 + 8 + Le(wav, 16, 4);
    ASSERT_EQ(wav.substr(data, 4), "data");
    const double seconds = Le(wav, data + 4, 4) / double(rate * channels * bits / 8);
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(data + 8 + Le(wav, data + 4, 4), wav.size());
}

}  // namespace
