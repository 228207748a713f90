// ondalure-align: runs the aligner on files and prints one JSON object.
//
//   ondalure-align align REC GEN
//   ondalure-align trim SRC START END LEAD OUT
//   ondalure-align render SRC START LEN SHIFT_MS STRETCH LEAD OUT
//
// Times are seconds, SHIFT_MS milliseconds. Exit status 0 when "ok" is true, 1 when it is
// false, 2 for a usage error.

#include "align/AudioAligner.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
// Exit status 2 marks a usage error, distinct from a failed result (1).
int usage()
{
    std::cerr << "usage: ondalure-align align REC GEN\n"
                 "       ondalure-align trim SRC START END LEAD OUT\n"
                 "       ondalure-align render SRC START LEN SHIFT_MS STRETCH LEAD OUT\n";
    return 2;
}

bool parseNumber (const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod (text, &end);
    // The whole argument must parse as a finite number, so "", "1.5s", "inf" and "nan" are all
    // rejected.
    return end != text && *end == '\0' && std::isfinite (value);
}

juce::File fileArgument (const char* text)
{
    // Relative paths resolve against the working directory; getChildFile keeps absolute paths as
    // given.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (text));
}

int printResult (juce::DynamicObject* object, bool ok)
{
    // The var holds the DynamicObject by reference count and frees it, so callers pass a bare new
    // object. The JSON is printed on one line.
    std::cout << juce::JSON::toString (juce::var (object), true) << std::endl;
    return ok ? 0 : 1;
}

int runAlign (char** args)
{
    // args[0] is the recording and args[1] the generated file, matching "align REC GEN".
    const auto r = ond::AudioAligner::align (fileArgument (args[0]), fileArgument (args[1]));

    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", r.ok);
    object->setProperty ("genStartSec", r.genStartSec);
    object->setProperty ("genEndSec", r.genEndSec);
    object->setProperty ("confidence", r.confidence);
    object->setProperty ("tempoRatio", r.tempoRatio);
    object->setProperty ("recLeadSec", r.recLeadSec);
    object->setProperty ("message", r.message);
    object->setProperty ("bestLag", r.bestLag);
    object->setProperty ("widened", r.widened);
    return printResult (object, r.ok);
}

int printOk (bool ok)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", ok);
    return printResult (object, ok);
}
} // namespace

int main (int argc, char** argv)
{
    // A command name is required.
    if (argc < 2)
        return usage();

    const juce::String command (argv[1]);
    // Arguments after the command; each branch checks count before indexing args.
    auto** args = argv + 2;
    const auto count = argc - 2;

    if (command == "align" && count == 2)
        return runAlign (args);

    if (command == "trim" && count == 5)
    {
        double start, end, lead;
        // A non-numeric time is a usage error (status 2), not a failed operation.
        if (! parseNumber (args[1], start) || ! parseNumber (args[2], end) || ! parseNumber (args[3], lead))
            return usage();

        return printOk (ond::AudioAligner::trimToRegion (fileArgument (args[0]), start, end, fileArgument (args[4]), lead));
    }

    if (command == "render" && count == 7)
    {
        double start, length, shiftMs, stretch, lead;
        if (! parseNumber (args[1], start) || ! parseNumber (args[2], length) || ! parseNumber (args[3], shiftMs)
            || ! parseNumber (args[4], stretch) || ! parseNumber (args[5], lead))
            return usage();

        // args[6] is OUT; the result is reported only as "ok".
        return printOk (ond::AudioAligner::renderAdjusted (fileArgument (args[0]), start, length, shiftMs, stretch,
                                                           fileArgument (args[6]), lead));
    }

    // Reached for an unknown command or a wrong number of arguments.
    return usage();
}
