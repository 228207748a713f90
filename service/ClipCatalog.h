#pragma once

#include "Database.h"

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace ond::service
{
/** The clips the generation side keeps: uploaded takes ("cover clips", reused by a later
    regeneration) and generated versions with their full-length tracks (the source of
    Max-quality stems). Each clip is a folder named by its random id; stem ids live in the
    database. Safe on any thread. */
class ClipCatalog
{
public:
    ClipCatalog (juce::File clipsFolder, Database& database);

    /** A fresh clip id and its (created) folder. */
    std::string create (juce::File& clipFolder);

    /** The folder of an existing clip; false for an unknown or malformed id. */
    bool find (const std::string& clipId, juce::File& clipFolder) const;

    /** The stems of a version clip as (stem id, service stem name), creating ids on first use. */
    std::vector<std::pair<std::string, std::string>> stemsOf (const std::string& clipId);

    /** The clip and service stem name of a stem id; false when unknown. */
    bool findStem (const std::string& stemId, std::string& clipId, std::string& name);

    /** The track file of a version clip for a service stem name, or a missing file. */
    juce::File trackFile (const std::string& clipId, const std::string& serviceName) const;

private:
    static bool isWellFormed (const std::string& id);

    const juce::File folder;
    Database& db;
};
} // namespace ond::service
