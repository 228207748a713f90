#include "account/SecretStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
int modeOf (const juce::File& f)
{
    struct stat st {};
    ::stat (f.getFullPathName().toRawUTF8(), &st);
    return (int) (st.st_mode & 0777);
}
} // namespace

// The tests run without a desktop session bus, so the keyring is never available here and
// the store falls back to the settings file even when asked to use the keyring.
TEST (SecretStore, FallbackKeepsTheTokenInAPrivateSettingsFile)
{
    for (const auto useKeyring : { false, true })
    {
        const auto folder = juce::File::createTempFile ("secret").getChildFile ("Ondalure");
        const auto file = folder.getChildFile ("Ondalure.settings");
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings (file, options);

        ond::SecretStore store (&settings, useKeyring);
        EXPECT_EQ (store.loadSession(), "");

        store.storeSession ("tok-secret");
        EXPECT_EQ (store.loadSession(), "tok-secret");
        EXPECT_EQ (juce::PropertiesFile (file, options).getValue ("authSession"), "tok-secret");
        EXPECT_EQ (modeOf (folder), 0700);
        EXPECT_EQ (modeOf (file), 0600);

        store.removeSession();
        EXPECT_EQ (store.loadSession(), "");
        EXPECT_FALSE (juce::PropertiesFile (file, options).containsKey ("authSession"));

        folder.getParentDirectory().deleteRecursively();
    }
}

TEST (SecretStore, WithoutASettingsFileNothingIsStored)
{
    ond::SecretStore store (nullptr, false);
    store.storeSession ("tok");
    EXPECT_EQ (store.loadSession(), "");
    store.removeSession();
}
