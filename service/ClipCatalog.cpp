/*
 * Maps clip ids to folders under one clips folder and gives out stable stem ids for a version's
 * track files. Clip ids are 16 random bytes in lowercase hex. find accepts only that shape before
 * it touches the file system, so an id with '/' or '..' is refused. stemsOf fills the clip_stems
 * table on first use from the track files that exist and only reads it afterwards. findStem
 * reverses that mapping, and trackFile turns a service stem name back into a file through the
 * fixed track list.
 */
#include "ClipCatalog.h"

#include "Crypto.h"

namespace ond::service
{
namespace
{
/** A version's tracks and the names the generation service gives their stems. */
const std::vector<std::pair<std::string, std::string>>& trackNames()
{
    // The order of this list is the order in which stemsOf assigns ids, and so the order in which
    // stems are returned.
    static const std::vector<std::pair<std::string, std::string>> names {
        { "drums", "Drums" }, { "bass", "Bass" }, { "keys", "Keyboards" }, { "guitar", "Guitar" },
        { "strings", "Strings" }, { "synth", "Synth" }, { "other", "Other" } };
    return names;
}
} // namespace

ClipCatalog::ClipCatalog (juce::File clipsFolder, Database& database) : folder (std::move (clipsFolder)), db (database) {}

bool ClipCatalog::isWellFormed (const std::string& id)
{
    // Exactly 32 lowercase hex characters, as randomHex(16) produces; for example, an id with an
    // uppercase 'A' is refused.
    return id.size() == 32 && id.find_first_not_of ("0123456789abcdef") == std::string::npos;
}

std::string ClipCatalog::create (juce::File& clipFolder)
{
    const auto id = Crypto::randomHex (16);
    clipFolder = folder.getChildFile (id);
    clipFolder.createDirectory();
    return id;
}

bool ClipCatalog::find (const std::string& clipId, juce::File& clipFolder) const
{
    if (! isWellFormed (clipId) || ! folder.getChildFile (clipId).isDirectory())
        return false;

    clipFolder = folder.getChildFile (clipId);
    return true;
}

juce::File ClipCatalog::trackFile (const std::string& clipId, const std::string& serviceName) const
{
    juce::File clipFolder;
    if (! find (clipId, clipFolder))
        return {};

    for (auto& [track, service] : trackNames())
        if (service == serviceName)
            return clipFolder.getChildFile ("tracks").getChildFile (track + ".wav");

    return {};
}

std::vector<std::pair<std::string, std::string>> ClipCatalog::stemsOf (const std::string& clipId)
{
    std::vector<std::pair<std::string, std::string>> stems;
    std::lock_guard<std::mutex> lock (db.mutex);

    {
        // Ordering by rowid returns the stems in insertion order, which follows the track list.
        Database::Statement st (db, "SELECT stem_id, name FROM clip_stems WHERE clip_id = ?1 ORDER BY rowid");
        st.bind (1, clipId);
        while (st.step())
            stems.emplace_back (st.text (0), st.text (1));
    }

    // Once any row exists for the clip, the stored list is returned as is, and a track file that
    // appears later gets no id.
    if (! stems.empty())
        return stems;

    for (auto& [track, service] : trackNames())
    {
        if (! trackFile (clipId, service).existsAsFile())
            continue;

        // This runs under db.mutex, so two first calls for the same clip cannot both insert ids.
        const auto stemId = Crypto::randomHex (16);
        Database::Statement st (db, "INSERT INTO clip_stems (stem_id, clip_id, name) VALUES (?1, ?2, ?3)");
        st.bind (1, stemId).bind (2, clipId).bind (3, service);
        st.step();
        stems.emplace_back (stemId, service);
    }

    return stems;
}

bool ClipCatalog::findStem (const std::string& stemId, std::string& clipId, std::string& name)
{
    std::lock_guard<std::mutex> lock (db.mutex);
    Database::Statement st (db, "SELECT clip_id, name FROM clip_stems WHERE stem_id = ?1");
    st.bind (1, stemId);

    if (! st.step())
        return false;

    clipId = st.text (0);
    name = st.text (1);
    return true;
}
} // namespace ond::service
