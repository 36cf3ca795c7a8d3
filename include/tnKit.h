#pragma once
// tnKit: how a host boots the library and reaches its host-level services: the boot, the version,
// build and copyright texts, the host name, the four message handlers, the host's selectors, the
// nine condition subjects, the debug switches, the process environment and the cached current
// directory. All members are static; results are 1 for success and 0 for failure unless stated.

class sgFactory;
class tnObject;

class tnKit {
public:
    // The message handler slots (the handlers of error, warning, info and tnLog).
    enum msgType { MSG_ERROR = 0, MSG_WARNING = 1, MSG_INFO = 2, MSG_FILEINFO = 3 };
    // The host's selectors; their meaning is the host's (names are ours).
    enum selectType { SELECT_0 = 0, SELECT_1 = 1, SELECT_2 = 2, SELECT_3 = 3 };
    // The nine condition subjects: figure, segment and site, each as number, create and delete.
    enum e_condition {
        FIGURE_NUMBER = 0,
        FIGURE_CREATE = 1,
        FIGURE_DELETE = 2,
        SEGMENT_NUMBER = 3,
        SEGMENT_CREATE = 4,
        SEGMENT_DELETE = 5,
        SITE_NUMBER = 6,
        SITE_CREATE = 7,
        SITE_DELETE = 8
    };

    // A handler receives the text and a kind character ('e', 't', 'm' or 'i').
    typedef int (*msgHandler)(char* text, int kind);
    typedef char* (*selector)();

    // Boots the library for a host application, once: reports the copyright, version and build
    // texts through info, then runs the start-up. root is the library's root directory (its
    // script modules are in root/library/script), factory the host's display-node factory (null
    // selects the default one), installPath the directory of the installation data (null means
    // "."), pyRunning non-zero when the host already runs the script interpreter in this process.
    // A second call after a success returns 1 silently; every call after a failed boot reports
    // "Previous attempt to boot toolkit failed, restart!" and returns 0.
    static int Init(const char* root, sgFactory* factory, const char* installPath, int pyRunning);
    // 1 after a successful start-up (from either boot).
    static int isInited();

    // Default "neutral"; the stand-alone boot sets "tarn2".
    static void setHostName(const char* name);
    static char* getHostName();

    // A fixed notice ending in a newline.
    static char* getCopyright();
    // "Version <major>.<minor> (<build>) (<platform>-<configuration>)\n" in a static buffer reused by
    // every call.
    static char* getVersion();
    // "<date> <time> (<user>@<machine>) <tag>\n" in a static buffer reused by every call.
    static char* getBuildInfo();

    // Stores the handler of a slot (null unsets it); 0 for a type outside 0..3.
    static int setMsgHandler(msgHandler handler, int type);
    // The handler of a slot; null for a type outside 0..3.
    static msgHandler getMsgHandler(int type);
    // Hands the text to the slot's handler when one is set; 1, or 0 for a null text or a type
    // outside 0..3.
    static int sendMsg(const char* text, int type);

    static int setSelector(selector function, int type);
    // The selector's text; null when none is set or the type is outside 0..3.
    static char* selectEntity(int type);

    // The nine condition subjects that the host observes, 0 to 8. Null for any other index.
    static tnObject* getConditionSubject(int which);

    // Forgets the cached current directory of file finding, so that it is read again.
    static void changeCWD();
    // Toggles each debug switch of a comma-separated list; 1 when any name was given.
    static int toggleDebug(const char* names);
    // Sets a process environment variable from "NAME=value": 0 when it was set, 1 when not.
    static int putenv(const char* assignment);

    tnKit& operator=(const tnKit&) { return *this; }
};

// The stand-alone boot: the root comes from the environment variable TR; without it the process
// ends (exit code -1) after an error message. Returns the start-up's result.
int tarnKitInit();
