#pragma once
// Tests that read description-language text: the start-up, captured messages and short readers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnEval.h"
#include "tnReaders.h"
#include "tnSymbolTable.h"
#include "tnValue.h"

class TamselTest : public ::testing::Test {
protected:
    // Started as the boot does: files named in the text are found through the interpreter.
    void SetUp() override
    {
        startUp();
        files = std::make_unique<ScriptFileFinding>();
    }

    // The reader's answer for the text.
    tnValue* read(const std::string& text) { return ReadTamselString(text.c_str()); }

    // The number the text reads as; NaN when it gives no number.
    float number(const std::string& text)
    {
        tnValue* v = read(text);
        tnValue e;
        if (!v || evalval(&e, v) != tnValue::V_NUMBER)
            return std::nanf("");
        return e.number;
    }

    // The value of a top-level variable, undefined when there is none.
    static tnValue variable(const char* name)
    {
        SYMBOL* symbol = lookupsymbol(name);
        return symbol ? symbol->value : tnValue();
    }

    std::vector<std::string> errors() const { return messages.errors(); }
    std::vector<std::string> warnings() const { return messages.warnings(); }

    std::unique_ptr<ScriptFileFinding> files;
    MessageCapture messages;
};
