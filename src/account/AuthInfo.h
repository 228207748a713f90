#pragma once

#include "AuthClient.h"

namespace ond
{
/** The account state the processor publishes to the editor (copied out under infoLock).
    A default-constructed AuthInfo is the signed-out state.
*/
struct AuthInfo
{
    bool loggedIn = false;
    juce::String email, username, tier, tierLabel;
    int credits = 0;
    int availableCredits = 0;
    juce::StringArray instruments;
    int maxParts = 2;
    bool sunoStem = false;
    bool localStem = true;
    int maxRecordSec = 45;
    int costGenerate = 10;
    int costStemSuno = 50;
    int costStemLocal = 0;

    /** The published copy of a signed-in account (`valid` and `emailVerified` stay behind). */
    static AuthInfo fromState (const AuthClient::State& state)
    {
        AuthInfo info;
        info.loggedIn = true;
        info.email = state.email;
        info.username = state.username;
        info.tier = state.tier;
        info.tierLabel = state.tierLabel;
        info.credits = state.credits;
        info.availableCredits = state.availableCredits;
        info.instruments = state.instruments;
        info.maxParts = state.maxParts;
        info.sunoStem = state.sunoStem;
        info.localStem = state.localStem;
        info.maxRecordSec = state.maxRecordSec;
        info.costGenerate = state.costGenerate;
        info.costStemSuno = state.costStemSuno;
        info.costStemLocal = state.costStemLocal;
        return info;
    }
};
} // namespace ond
