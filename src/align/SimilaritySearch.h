#pragma once

#include <memory>

namespace ond
{
/** The WSOLA similarity search: which input segment near a nominal position best
    continues the audio already copied.

    The similarity of every candidate is the plain dot product of two segments. All candidates
    are scored at once by an FFT cross-correlation; those that come within the FFT's error
    bound of the top score are then scored again by the plain sequential double sum, in
    ascending order, so the chosen offset (and its smallest-offset tie rule) is the one the
    plain search over all candidates picks. One instance per thread.
*/
class SimilaritySearch
{
public:
    /** segmentLength: samples compared per candidate (the synthesis hop); tolerance: the
        search reaches this many samples either side of the nominal position. */
    SimilaritySearch (int segmentLength, int tolerance);
    ~SimilaritySearch();

    SimilaritySearch (const SimilaritySearch&) = delete;
    SimilaritySearch& operator= (const SimilaritySearch&) = delete;

    /** Returns the offset m in -tolerance..tolerance with 0 <= nominal + m < length - segmentLength
        that maximises sum_j x[continuation + j] * x[nominal + m + j], the smallest m on ties,
        or 0 when no m qualifies. Needs continuation + segmentLength <= length. */
    int bestOffset (const float* x, int length, int continuation, int nominal);

    /** The same search, candidate by candidate, as a reference. */
    static int bestOffsetPlain (const float* x, int length, int continuation, int nominal,
                                int segmentLength, int tolerance);

private:
    struct Transforms;

    int segmentLength;
    int tolerance;
    std::unique_ptr<Transforms> transforms;
};
} // namespace ond
