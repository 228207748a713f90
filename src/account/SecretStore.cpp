/*
 * Keeps the session token either in the desktop's Secret Service through libsecret or in the
 * settings file. Every keyring item is found by one attribute, the settings file's full path, or
 * "-" when there is no file. Loading prefers a non-empty keyring token. Storing falls back to the
 * file only when the keyring store fails. Removing clears both places.
 */
#include "SecretStore.h"

#include <libsecret/secret.h>

#include <sys/stat.h>

namespace ond
{
namespace
{
// The fallback copy lives under this key. storeSession deletes it once the keyring holds the
// token.
constexpr const char* kSettingsKey = "authSession";

const SecretSchema* sessionSchema()
{
    // One string attribute, "settings"; the entry with a null name ends the attribute list, and
    // the trailing nulls fill the schema's reserved fields.
    static const SecretSchema schema {
        "org.ondalure.Session",
        SECRET_SCHEMA_NONE,
        { { "settings", SECRET_SCHEMA_ATTRIBUTE_STRING }, { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };
    // A function-local static is built once, on first use, so every call gets the same pointer.
    return &schema;
}

juce::String settingsPath (juce::PropertiesFile* settings)
{
    // Without a settings file every instance falls under the one attribute value "-".
    return settings != nullptr ? settings->getFile().getFullPathName() : juce::String ("-");
}

bool keyringStore (const juce::String& path, const juce::String& token)
{
    GError* error = nullptr;
    // The item goes into the default collection; the attribute arguments end with nullptr.
    const auto stored = secret_password_store_sync (sessionSchema(), SECRET_COLLECTION_DEFAULT, "Ondalure session",
                                                    token.toRawUTF8(), nullptr, &error,
                                                    "settings", path.toRawUTF8(), nullptr);
    // The error is only compared afterwards, never read, so it can be freed here.
    if (error != nullptr)
        g_error_free (error);

    // Success needs both a true result and no error; any failure sends storeSession on to the
    // settings file.
    return stored && error == nullptr;
}

juce::String keyringLookup (const juce::String& path)
{
    GError* error = nullptr;
    // Null both when no item matches and when the call fails, so a keyring failure reads as "no
    // token".
    gchar* secret = secret_password_lookup_sync (sessionSchema(), nullptr, &error, "settings", path.toRawUTF8(), nullptr);

    if (error != nullptr)
        g_error_free (error);

    if (secret == nullptr)
        return {};

    // The secret is copied into the String before secret_password_free releases its memory.
    const auto token = juce::String::fromUTF8 (secret);
    secret_password_free (secret);
    return token;
}

void keyringClear (const juce::String& path)
{
    GError* error = nullptr;
    // A failed clear is ignored; removeSession still removes the file copy.
    secret_password_clear_sync (sessionSchema(), nullptr, &error, "settings", path.toRawUTF8(), nullptr);

    if (error != nullptr)
        g_error_free (error);
}
} // namespace

SecretStore::SecretStore (juce::PropertiesFile* settingsFile, bool keyring)
    : settings (settingsFile), useKeyring (keyring)
{
}

juce::String SecretStore::loadSession() const
{
    // An empty keyring answer (nothing stored, or the lookup failed) falls through to the settings
    // value, itself empty when the key is missing.
    if (useKeyring)
        if (const auto token = keyringLookup (settingsPath (settings)); token.isNotEmpty())
            return token;

    return settings != nullptr ? settings->getValue (kSettingsKey) : juce::String();
}

void SecretStore::storeSession (const juce::String& token)
{
    // Reached only after a successful keyring store, so the file copy is dropped only once the
    // keyring holds the token.
    if (useKeyring && keyringStore (settingsPath (settings), token))
    {
        // A token left in the file by an earlier fallback would otherwise stay in the clear.
        if (settings != nullptr && settings->containsKey (kSettingsKey))
        {
            settings->removeValue (kSettingsKey);
            settings->saveIfNeeded();
        }
        return;
    }

    // With the keyring off or failing and no settings file, the token is not stored anywhere.
    if (settings == nullptr)
        return;

    // Called once before the save, so the folder is private while the new copy is written, and
    // once after, for the file the save left.
    restrictToUser();
    settings->setValue (kSettingsKey, token);
    settings->saveIfNeeded();
    restrictToUser();
}

void SecretStore::removeSession()
{
    if (useKeyring)
        keyringClear (settingsPath (settings));

    if (settings == nullptr)
        return;

    settings->removeValue (kSettingsKey);
    settings->saveIfNeeded();
}

void SecretStore::restrictToUser() const
{
    // The settings file is rewritten through a temporary file on every save, which takes
    // the default mode; a private folder keeps every later copy private as well.
    const auto file = settings->getFile();
    const auto folder = file.getParentDirectory();
    // The folder is created first so that chmod has something to act on before the first save.
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU);

    // Before the first save there is no file yet, and only the folder is restricted.
    if (file.existsAsFile())
        ::chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR);
}
} // namespace ond
