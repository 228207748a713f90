#pragma once

#include "ServiceContext.h"

#include <memory>
#include <string>

namespace ond::service
{
/** The work behind each stem-server job. Each runs on the job's own thread (JobRegistry::run),
    raises the job's progress step by step, ends it in "done" or "error", and settles or
    refunds the credits held under its job token. */
namespace StemWorkers
{
struct GenerationRequest
{
    std::string style, instrument, prompt;
    juce::File takeFile;      ///< the uploaded or vocal-removed take; ignored with a cover clip
    std::string coverClipId;  ///< regenerate from this stored take instead
};

void vocalCheck (ServiceContext& ctx, std::shared_ptr<StemJob> job, juce::File upload);
void devocal (ServiceContext& ctx, std::shared_ptr<StemJob> job, juce::File upload);
void generate (ServiceContext& ctx, std::shared_ptr<StemJob> job, GenerationRequest request);
void separate (ServiceContext& ctx, std::shared_ptr<StemJob> job, std::string versionClipId, int64_t regionStart,
               int64_t regionEnd);
void sunoStem (ServiceContext& ctx, std::shared_ptr<StemJob> job, std::string clipId, std::string want,
               std::string candidates);
void reuseStem (ServiceContext& ctx, std::shared_ptr<StemJob> job, std::string clipId, std::string serviceName);
} // namespace StemWorkers
} // namespace ond::service
