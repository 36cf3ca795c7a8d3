/*
 * Turns debugging switches on and off by name and reports them. parsedebugs cuts a comma list into
 * names and passes each to setdebugname, which finds the name in a table and flips its bit in the
 * shared dstruct. showdebugs goes through a second, shorter table and gets the names back through
 * nameOf. doindent stands apart and writes blanks for the shared indentlevel.
 */
#include "Dstruct.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tnArguments.h"
#include "tnMessages.h"

Dstruct dstruct;
int indentlevel = 0;

namespace {

struct NamedSwitch {
    const char* name;
    DebugSwitch sw;
};

// In the order setdebugname tests them.
const NamedSwitch switches[] = {
    {"cmd", dbg::cmd},           {"help", dbg::help},         {"cutd", dbg::cutd},
    {"ani", dbg::ani},           {"anilog", dbg::anilog},     {"ordercons", dbg::ordercons},
    {"spine", dbg::spine},       {"col", dbg::col},           {"stepcol", dbg::stepcol},
    {"reach", dbg::reach},       {"up", dbg::up},             {"jacobi", dbg::jacobi},
    {"matstack", dbg::matstack}, {"view", dbg::view},         {"bps", dbg::bps},
    {"draw", dbg::draw},         {"alloc", dbg::alloc},       {"shadow", dbg::shadow},
    {"shadowpoly", dbg::shadowpoly}, {"get", dbg::get},       {"lighting", dbg::lighting},
    {"chunk", dbg::chunk},       {"assign", dbg::assign},     {"screenmsg", dbg::screenmsg},
    {"mouse", dbg::mouse},       {"move", dbg::move},         {"msg", dbg::msg},
    {"pup", dbg::pup},           {"event", dbg::event},       {"pick", dbg::pick},
    {"lex", dbg::lex},           {"tamparse", dbg::tamparse}, {"tamnew", dbg::tamnew},
    {"tamname", dbg::tamname},   {"tamtree", dbg::tamtree},
    {"dorndepthlist", dbg::dorndepthlist}, {"dornshade", dbg::dornshade},
    {"dornnode", dbg::dornnode}, {"dornedge", dbg::dornedge}, {"dornpoly", dbg::dornpoly},
    {"intensity", dbg::intensity}, {"clippoly", dbg::clippoly},
    {"adjustcolor", dbg::adjustcolor}, {"rps", dbg::rps},     {"window", dbg::window},
    {"update", dbg::update},     {"time", dbg::time},         {"file", dbg::file},
    {"net", dbg::net},
};

// The switches showdebugs reports, in its order.
const DebugSwitch listed[] = {
    dbg::ani, dbg::ordercons, dbg::spine, dbg::help, dbg::col, dbg::mouse, dbg::cmd, dbg::msg,
    dbg::screenmsg, dbg::pup, dbg::event, dbg::pick, dbg::lex, dbg::tamparse, dbg::tamnew,
    dbg::tamname, dbg::intensity, dbg::dorndepthlist, dbg::dornshade, dbg::dornnode,
    dbg::dornedge, dbg::dornpoly, dbg::clippoly, dbg::adjustcolor, dbg::rps, dbg::window,
    dbg::update, dbg::move, dbg::tamtree, dbg::net,
};

// Word and bit together identify a switch; one without an entry gets an empty name.
const char* nameOf(DebugSwitch sw)
{
    for (const NamedSwitch& s : switches)
        if (s.sw.word == sw.word && s.sw.bit == sw.bit)
            return s.name;
    return "";
}

}  // namespace

// Returns 1 when the list held at least one non-empty name, known or not, else 0.
int parsedebugs(const char* list)
{
    if (!tnGiven(list, __func__, "list"))
        return 0;
    // No more than 1023 characters are read; a longer list is cut there, even inside a name.
    std::string copy(list, strnlen(list, 1023));
    int found = 0;
    size_t start = 0;
    while (start <= copy.size()) {
        size_t comma = copy.find(',', start);
        if (comma == std::string::npos)
            comma = copy.size();
        // Empty pieces are skipped: "cmd,,ani" gives "cmd" from 0 to 3, nothing at 4 and "ani"
        // from 5.
        if (comma > start) {
            setdebugname(copy.substr(start, comma - start).c_str());
            found = 1;
        }
        start = comma + 1;
    }
    return found;
}

void setdebugname(const char* name)
{
    if (!tnGiven(name, __func__, "name"))
        return;
    info("setting debug: '%s'\n", name);
    for (const NamedSwitch& s : switches) {
        if (strcmp(s.name, name) == 0) {
            // The bit is flipped, not set, so "ani,ani" leaves the switch as it was.
            dstruct.word[s.sw.word] ^= s.sw.bit;
            return;
        }
    }
    error("no such debugging option: %s\n", name);
}

void showdebugs()
{
    // A switch outside this table, such as chunk, can be flipped but is not reported.
    for (const DebugSwitch& sw : listed)
        if (debugOn(sw))
            printf("debugging %s\n", nameOf(sw));
}

void doindent()
{
    // The level is clamped to 0..511 for this call only, and indentlevel keeps its value. Level 3
    // gives six blanks.
    int levels = indentlevel < 0 ? 0 : (indentlevel > 511 ? 511 : indentlevel);
    std::string blanks(2 * static_cast<size_t>(levels), ' ');
    info("%s", blanks.c_str());
}
