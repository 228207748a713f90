/*
 * Picks the WSOLA offset through an FFT cross-correlation. Transforms owns the FFTW buffers and
 * three plans sized to a power of two, and plans are made and destroyed under one process-wide
 * lock. bestOffset clips the candidate range, zero-pads segment and block, and correlates them in
 * the frequency domain. It then rescores only the candidates near the top with the same sequential
 * dot that bestOffsetPlain uses, and falls back to that plain search on non-finite values.
 */
#include "SimilaritySearch.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ond
{
namespace
{
// FFTW's planner is not thread-safe; executing a plan is.
std::mutex& plannerLock()
{
    // One mutex for every instance and thread; a function-local static is initialised once even
    // when first reached from several threads.
    static std::mutex lock;
    return lock;
}

// Smallest power of two not below n, e.g. 1500 gives 2048; n of 1 or less gives 1.
int nextPowerOfTwo (int n)
{
    int size = 1;
    while (size < n)
        size *= 2;
    return size;
}

double dot (const float* a, const float* b, int count)
{
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
        sum += (double) a[j] * (double) b[j];
    return sum;
}

double energy (const double* a, int count)
{
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
        sum += a[j] * a[j];
    return sum;
}

// The double FFT correlation and the sequential double sum each differ from the exact dot
// product by far less than 1e-12 of |u| |v| for these sizes; this margin leaves room to spare.
constexpr double relativeErrorBound = 1e-9;
} // namespace

struct SimilaritySearch::Transforms
{
    explicit Transforms (int fftSize)
        : size (fftSize),
          segment (fftw_alloc_real ((size_t) fftSize)),
          block (fftw_alloc_real ((size_t) fftSize)),
          correlation (fftw_alloc_real ((size_t) fftSize)),
          segmentSpectrum (fftw_alloc_complex ((size_t) fftSize / 2 + 1)),
          blockSpectrum (fftw_alloc_complex ((size_t) fftSize / 2 + 1))
    {
        const std::lock_guard<std::mutex> guard (plannerLock());
        // FFTW_ESTIMATE plans without trial transforms, so planning leaves the buffers alone; the
        // inverse plan reads blockSpectrum, which is why the spectrum product is written back
        // there.
        segmentForward = fftw_plan_dft_r2c_1d (size, segment, segmentSpectrum, FFTW_ESTIMATE);
        blockForward = fftw_plan_dft_r2c_1d (size, block, blockSpectrum, FFTW_ESTIMATE);
        inverse = fftw_plan_dft_c2r_1d (size, blockSpectrum, correlation, FFTW_ESTIMATE);
    }

    ~Transforms()
    {
        {
            const std::lock_guard<std::mutex> guard (plannerLock());
            fftw_destroy_plan (segmentForward);
            fftw_destroy_plan (blockForward);
            fftw_destroy_plan (inverse);
        }

        fftw_free (segment);
        fftw_free (block);
        fftw_free (correlation);
        fftw_free (segmentSpectrum);
        fftw_free (blockSpectrum);
    }

    int size;
    double* segment;
    double* block;
    double* correlation;
    fftw_complex* segmentSpectrum;
    fftw_complex* blockSpectrum;
    fftw_plan segmentForward;
    fftw_plan blockForward;
    fftw_plan inverse;
};

// The size covers the longest block, 2 * tolerance + segmentLength samples (at most 2 * tolerance
// + 1 candidates plus segmentLength - 1), e.g. tolerance 256 and segment 512 need 1024.
SimilaritySearch::SimilaritySearch (int segmentLengthToUse, int toleranceToUse)
    : segmentLength (segmentLengthToUse),
      tolerance (toleranceToUse),
      transforms (std::make_unique<Transforms> (nextPowerOfTwo (2 * toleranceToUse + segmentLengthToUse)))
{
}

SimilaritySearch::~SimilaritySearch() = default;

int SimilaritySearch::bestOffsetPlain (const float* x, int length, int continuation, int nominal,
                                       int segmentLength, int tolerance)
{
    int best = 0;
    double bestSimilarity = -1e30;

    for (int m = -tolerance; m <= tolerance; ++m)
    {
        const auto start = nominal + m;
        if (start < 0 || start >= length - segmentLength)
            continue;

        const auto similarity = dot (x + continuation, x + start, segmentLength);
        // Strictly greater, so with m ascending the smallest offset keeps a tie.
        if (similarity > bestSimilarity)
        {
            bestSimilarity = similarity;
            best = m;
        }
    }

    return best;
}

int SimilaritySearch::bestOffset (const float* x, int length, int continuation, int nominal)
{
    // Clips the tolerance window to starts inside x, e.g. nominal 100 and tolerance 200 give first
    // = -100; last matches the plain search's strict upper bound.
    const auto first = std::max (-tolerance, -nominal);
    const auto last = std::min (tolerance, length - segmentLength - 1 - nominal);

    // No start qualifies: bestOffsetPlain also returns 0 then.
    if (first > last)
        return 0;

    const auto candidates = last - first + 1;
    const auto blockLength = candidates + segmentLength - 1;
    auto& t = *transforms;

    // Zero padding is needed on every call: the buffers are reused and the transform is circular,
    // so leftovers would add to the correlations.
    std::fill (t.segment, t.segment + t.size, 0.0);
    std::fill (t.block, t.block + t.size, 0.0);
    std::copy (x + continuation, x + continuation + segmentLength, t.segment);
    std::copy (x + nominal + first, x + nominal + first + blockLength, t.block);

    // The block's energy covers every candidate window, so by Cauchy-Schwarz scale bounds the
    // magnitude of every candidate's dot product.
    const auto scale = std::sqrt (energy (t.segment, segmentLength) * energy (t.block, blockLength));

    // With a silent side every product is zero, so the first candidate is the plain search's answer.
    if (scale == 0.0)
        return first;

    fftw_execute (t.segmentForward);
    fftw_execute (t.blockForward);

    // conj(U) * V turns the circular convolution into the cross-correlation; the block is
    // short enough that no candidate wraps around.
    for (int k = 0; k <= t.size / 2; ++k)
    {
        const auto ur = t.segmentSpectrum[k][0], ui = t.segmentSpectrum[k][1];
        const auto vr = t.blockSpectrum[k][0], vi = t.blockSpectrum[k][1];
        t.blockSpectrum[k][0] = ur * vr + ui * vi;
        t.blockSpectrum[k][1] = ur * vi - ui * vr;
    }

    fftw_execute (t.inverse);

    const auto* correlation = t.correlation;
    // FFTW's inverse is unnormalised and scales by size; only the first candidates entries are the
    // offsets first..last.
    const auto top = *std::max_element (correlation, correlation + candidates) / t.size;

    // Non-finite samples make the FFT values meaningless, so the plain search decides.
    if (! std::isfinite (top) || ! std::isfinite (scale))
        return bestOffsetPlain (x, length, continuation, nominal, segmentLength, tolerance);

    // Any candidate below this cannot beat the top candidate in the plain sum.
    const auto threshold = top - 2.0 * relativeErrorBound * scale;
    int best = 0;
    double bestSimilarity = -1e30;

    for (int i = 0; i < candidates; ++i)
    {
        // The top candidate itself always passes, so best is always set below.
        if (correlation[i] / t.size < threshold)
            continue;

        const auto similarity = dot (x + continuation, x + nominal + first + i, segmentLength);
        if (similarity > bestSimilarity)
        {
            bestSimilarity = similarity;
            best = first + i;
        }
    }

    return best;
}
} // namespace ond
