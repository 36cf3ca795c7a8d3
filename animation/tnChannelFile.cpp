#include "tnChannelFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gList.h"
#include "tnChannel.h"
#include "tnDeferredDestruction.h"
#include "tnMessages.h"
#include "tnStatements.h"
#include "tnReaders.h"
#include "tnTextFile.h"
#include "tnTimeline.h"
#include "tnValue.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File open(const char* path, const char* mode)
{
    return File(path ? std::fopen(path, mode) : nullptr, std::fclose);
}

// The next line without its end; false at the end of the file. Lines of any length are whole.
bool nextLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return c != EOF || !line.empty();
}

bool startsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// The channel name of a block's opening line: the first word after its seventh character.
std::string blockName(const std::string& line)
{
    if (line.size() <= 7)
        return "";
    const size_t from = line.find_first_not_of(" \t", 7);
    if (from == std::string::npos)
        return "";
    return line.substr(from, line.find_first_of(" \t", from) - from);
}

// The type row name the writer puts in the comment after the opening brace; empty when none.
std::string blockType(const std::string& line)
{
    const size_t open = line.find("/*");
    if (open == std::string::npos)
        return "";
    const size_t from = line.find_first_not_of(" \t", open + 2);
    if (from == std::string::npos)
        return "";
    const size_t end = line.find_first_of(" \t*", from);
    return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The channel of the block: of its name and type, since a figure may share its name with a
// built-in channel ("realtime", "conslist"); of its name alone in a block that gives no type.
tnChannel* blockChannel(gList* channels, const std::string& name, const std::string& type)
{
    if (type.empty())
        return FindChannel(channels, name.c_str(), nullptr);
    for (tnChannel* channel : gList::snapshot<tnChannel>(channels))
        if (channel->getName() && name == channel->getName() && channel->getTypeName() &&
            type == channel->getTypeName())
            return channel;
    return nullptr;
}

// A leading "\t[n]" gives the frame; otherwise the frame stays.
void frameNumber(const std::string& line, long& frame)
{
    if (!startsWith(line, "\t["))
        return;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(line.c_str() + 2, &end, 10);
    if (end != line.c_str() + 2 && *end == ']' && errno == 0 && n >= INT_MIN && n <= INT_MAX)
        frame = n;
}

void readFrame(tnChannel* channel, const std::string& line, long& frame, const char* path)
{
    frameNumber(line, frame);
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        warning("bad format in frame file\n");
        return;
    }
    tnValue* value = ReadTamselString(line.c_str() + equals + 1);
    if (!value)
        return;
    tnValue* copy = dupval(value);
    if (!copy)
        return;
    // The frame keeps what it held: no channel can play or write such a number.
    if (!finitevalue(copy, "frame")) {
        error("frame file %s: frame %ld of channel %s not read\n", path, frame,
              channel->getFullName());
        freeval(copy);
        return;
    }
    tnValue* handed = copy->kind == tnValue::V_VECTOR ? static_cast<tnValue*>(copy->ref.object) : copy;
    channel->scan(frame, handed);
    freeval(copy);
    if (timeformessage(1))
        info("reading channel %s, frame %ld...", channel->getFullName(), frame);
}

// One channel's block of frames 0..frames-1; the kinds a frame file cannot hold are left out.
void putChannel(std::FILE* file, tnChannel* channel, long frames)
{
    const int code = channel->getChannelType();
    if (code == tnChannel::CONSLIST || code == tnChannel::GROUP_JOINT)
        return;
    std::fprintf(file, "channel %s { /* %s */\n", channel->getName(),
                 channel->getTypeName() ? channel->getTypeName() : "");
    for (long i = 0; i < frames; i++) {
        if (timeformessage(1))
            info("writing channel %s, frame %ld...", channel->getFullName(), i);
        std::fprintf(file, "%s\t[%ld] = %s;", i > 0 ? "\n" : "", i, channel->frameText(i).c_str());
    }
    std::fprintf(file, "\n}\n");
}

}  // namespace

int WriteChannels(const char* path, gList* channels)
{
    if (!path)
        return 0;
    resetmessagetimer();
    const long frames = GetTotalMotionTime(0) + 1;
    return WriteStreamFile(path, [&](std::FILE* file) {
        for (tnChannel* channel : gList::snapshot<tnChannel>(channels))
            putChannel(file, channel, frames);
        return true;
    });
}

int ReadChannels(const char* path, gList* channels)
{
    tnDeferredDestruction deferred;
    File file = open(path, "r");
    if (!file)
        return 0;
    resetmessagetimer();
    std::string line;
    long frame = 0;
    while (nextLine(file.get(), line)) {
        if (!startsWith(line, "channe"))
            continue;
        const std::string name = blockName(line);
        tnChannel* channel = blockChannel(channels, name, blockType(line));
        if (!channel) {
            warning("can't find channel %s\n", name.c_str());
            continue;
        }
        infofile("channel", channel->getFullName(), path, nullptr);
        while (nextLine(file.get(), line) && !line.empty() && line[0] != '}')
            readFrame(channel, line, frame, path);
    }
    return 1;
}
