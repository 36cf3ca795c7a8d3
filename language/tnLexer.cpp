#include "tnLexer.h"

// No input is ever open yet: every position service answers "nothing being read".
int lexechocount = 0;

int getlexprefix(char*, const char*) { return 0; }

int getlexline(char*) { return 0; }

int getcurrentlexfile(char*) { return 0; }

int getcurrentlexdir(char* out)
{
    out[0] = '\0';
    return 0;
}
