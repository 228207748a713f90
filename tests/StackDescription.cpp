/*
 * Turns raw stack addresses into readable lines. dladdr gives each address its object file, offset
 * and any dynamic symbol, which is demangled. Frames inside the executable are then renamed by one
 * addr2line run on /proc/<pid>/exe. C library frames are dropped, output stops at maxLines frames,
 * and an unnamed frame prints as object+0xoffset.
 */
#include "StackDescription.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace ondtest
{
namespace
{
struct Frame
{
    juce::String object;
    std::uintptr_t offset = 0;
    juce::String name;
};

juce::String demangle (const char* symbol)
{
    int status = 0;
    char* readable = abi::__cxa_demangle (symbol, nullptr, nullptr, &status);
    // When demangling fails, status is nonzero and the raw symbol is kept; freeing a null result
    // does nothing.
    const juce::String name (status == 0 ? readable : symbol);
    std::free (readable);
    return name;
}

const void* executableBase()
{
    Dl_info info {};
    // The executable's load base, found through a function defined in it.
    dladdr (reinterpret_cast<void*> (&describeStack), &info);
    return info.dli_fbase;
}

/** Names the frames of this executable, all through one addr2line run. */
void nameFromSymbolTable (std::vector<Frame*> frames)
{
    if (frames.empty())
        return;

    // -f prints function names and -C demangles them; each address is an offset from the
    // executable's load base.
    juce::StringArray command { "addr2line", "-f", "-C", "-e", "/proc/" + juce::String (getpid()) + "/exe" };

    for (const auto* frame : frames)
        command.add ("0x" + juce::String::toHexString ((juce::int64) frame->offset));

    juce::ChildProcess addr2line;

    if (! addr2line.start (command, juce::ChildProcess::wantStdOut))
        return;

    // Two lines a frame: the function, then its source line.
    const auto lines = juce::StringArray::fromLines (addr2line.readAllProcessOutput());

    for (size_t i = 0; i < frames.size() && (int) (2 * i) < lines.size(); ++i)
        if (lines[(int) (2 * i)] != "??")
            frames[i]->name = lines[(int) (2 * i)];
}
} // namespace

juce::String describeStack (const StackFrames& frames, int maxLines)
{
    std::vector<Frame> described;
    std::vector<Frame*> inExecutable;
    described.reserve (frames.size());

    // maxLines counts kept frames, so skipped libc frames do not use it up.
    for (size_t i = 0; i < frames.size() && (int) described.size() < maxLines; ++i)
    {
        // A return address is the instruction after the call; the call is what ran.
        const auto* address = static_cast<const char*> (frames[i]) - (i > 0 ? 1 : 0);
        Dl_info info {};

        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        {
            // An address dladdr cannot place keeps its absolute value as the offset.
            described.push_back ({ "?", (std::uintptr_t) address, {} });
            continue;
        }

        const juce::String object (info.dli_fname);

        if (object.contains ("/libc.so"))
            continue;

        described.push_back ({ object.fromLastOccurrenceOf ("/", false, false),
                               (std::uintptr_t) (address - static_cast<const char*> (info.dli_fbase)),
                               info.dli_sname != nullptr ? demangle (info.dli_sname) : juce::String() });

        // These pointers into `described` stay valid because reserve made room for every frame, so
        // push_back never reallocates.
        if (info.dli_fbase == executableBase())
            inExecutable.push_back (&described.back());
    }

    nameFromSymbolTable (inExecutable);

    juce::StringArray lines;

    for (const auto& frame : described)
        lines.add (frame.name.isNotEmpty() ? frame.name
                                           : frame.object + "+0x" + juce::String::toHexString ((juce::int64) frame.offset));

    return lines.joinIntoString ("\n");
}
} // namespace ondtest
