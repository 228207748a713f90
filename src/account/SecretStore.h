#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace ond
{
/** Keeps the session token out of plain sight.

    Where the desktop runs a Secret Service (GNOME Keyring, KWallet) the token lives
    there, keyed by the settings file's path so that separate configurations do not
    share it. Otherwise it is stored under "authSession" in the settings file, whose
    folder and file are then made readable by the user alone. The token is never logged.

    Every call may block on the desktop's keyring (an unlock prompt), so call it on a
    worker thread.
*/
class SecretStore
{
public:
    /** `settings` may be null (no settings file); `useKeyring` false skips the keyring. */
    SecretStore (juce::PropertiesFile* settings, bool useKeyring);

    /** The stored token, or an empty string. */
    juce::String loadSession() const;

    /** Stores the token and saves at once. */
    void storeSession (const juce::String& token);

    /** Removes the token from the keyring and from the settings file, and saves. */
    void removeSession();

private:
    void restrictToUser() const;

    juce::PropertiesFile* settings;
    bool useKeyring;
};
} // namespace ond
