#pragma once

#include <string>
#include <vector>

namespace ond::service
{
/** A membership tier: what an account may do and what its jobs cost. */
struct Tier
{
    std::string name;   ///< wire name: "basic", "pro" or "max"
    std::string label;  ///< shown to the user
    std::vector<std::string> instruments; ///< instrument families the tier may pick
    int maxParts = 2;
    int maxRecordSec = 45;
    bool sunoStem = false;
    bool localStem = true;
    int costGenerate = 10;
    int costStemSuno = 50;
    int costStemLocal = 0;
    int monthlyPrice = 0; ///< shown on the pricing page

    /** Credits a job of `kind` costs on this tier; -1 when the kind is unknown. */
    int costOf (const std::string& kind) const;

    /** Whether the tier may run a job of `kind` at all. */
    bool allows (const std::string& kind) const;
};

/** The three tiers, from the smallest to "max". */
const std::vector<Tier>& allTiers();

/** The tier named `name`, or nullptr. */
const Tier* findTier (const std::string& name);
} // namespace ond::service
