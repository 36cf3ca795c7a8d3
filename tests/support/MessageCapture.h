#pragma once
// Records every message the library hands to its four handlers, for tests.
#include <string>
#include <vector>

#include "tnMessages.h"

struct CapturedMessage {
    char slot;  // 'E' error, 'W' warning, 'I' information, 'F' file information
    char kind;  // the kind character handed to the handler
    std::string text;
};

class MessageCapture {
public:
    // Installs recording handlers in all four slots.
    MessageCapture()
    {
        records().clear();
        seterrorhandler(&onError);
        setwarninghandler(&onWarning);
        setinfohandler(&onInfo);
        setfileinfohandler(&onFileInfo);
    }
    ~MessageCapture()
    {
        seterrorhandler(nullptr);
        setwarninghandler(nullptr);
        setinfohandler(nullptr);
        setfileinfohandler(nullptr);
    }

    const std::vector<CapturedMessage>& all() const { return records(); }
    void clear() { records().clear(); }

    // The texts that reached one slot, in order.
    std::vector<std::string> texts(char slot) const
    {
        std::vector<std::string> out;
        for (const CapturedMessage& m : records())
            if (m.slot == slot)
                out.push_back(m.text);
        return out;
    }
    // The kind characters that reached one slot, in order.
    std::string kinds(char slot) const
    {
        std::string out;
        for (const CapturedMessage& m : records())
            if (m.slot == slot)
                out += m.kind;
        return out;
    }
    // The 'm' texts of the error slot.
    std::vector<std::string> errors() const { return messages('E'); }
    std::vector<std::string> warnings() const { return messages('W'); }

    // What the handlers answer (1 unless a test wants a refusal).
    static int& answer()
    {
        static int value = 1;
        return value;
    }

private:
    static std::vector<CapturedMessage>& records()
    {
        static std::vector<CapturedMessage> list;
        return list;
    }
    std::vector<std::string> messages(char slot) const
    {
        std::vector<std::string> out;
        for (const CapturedMessage& m : records())
            if (m.slot == slot && m.kind == 'm')
                out.push_back(m.text);
        return out;
    }
    static int record(char slot, char* text, int kind)
    {
        records().push_back({slot, static_cast<char>(kind), text});
        return answer();
    }
    static int onError(char* text, int kind) { return record('E', text, kind); }
    static int onWarning(char* text, int kind) { return record('W', text, kind); }
    static int onInfo(char* text, int kind) { return record('I', text, kind); }
    static int onFileInfo(char* text, int kind) { return record('F', text, kind); }
};
