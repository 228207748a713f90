/*
 * Maps job kinds to credit costs and permissions on a tier, and holds the fixed tier table that
 * findTier searches by wire name.
 */
#include "Tiers.h"

namespace ond::service
{
int Tier::costOf (const std::string& kind) const
{
    if (kind == "generate")
        return costGenerate;
    if (kind == "stem_suno")
        return costStemSuno;
    if (kind == "vocal_probe")
        return costStemLocal; // also authorises the separation of a version
    if (kind == "vocal_strip" || kind == "stem_reuse")
        return 0;
    return -1;
}

bool Tier::allows (const std::string& kind) const
{
    // These two kinds depend only on sunoStem, not on cost: "stem_reuse" costs 0, yet basic and
    // pro refuse it.
    if (kind == "stem_suno" || kind == "stem_reuse")
        return sunoStem;
    return costOf (kind) >= 0;
}

const std::vector<Tier>& allTiers()
{
    // Values follow the field order, so pro gets 8 parts, 120 s takes, no Suno stems, and 10
    // credits per generation.
    static const std::vector<Tier> tiers {
        { "basic", "Basic", { "Guitar", "Bass", "Drums" }, 2, 45, false, true, 10, 50, 0, 0 },
        { "pro", "Pro", { "Guitar", "Piano", "Drums", "Bass", "Strings" }, 8, 120, false, true, 10, 50, 0, 9 },
        { "max", "Max", { "Guitar", "Piano", "Drums", "Bass", "Strings", "Synth" }, 20, 300, true, true, 10, 50, 0, 19 },
    };
    return tiers;
}

const Tier* findTier (const std::string& name)
{
    for (auto& t : allTiers())
        if (t.name == name)
            return &t;

    return nullptr;
}
} // namespace ond::service
