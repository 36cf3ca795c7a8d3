/* The description-language grammar. Statements open and close blocks, read files by reference,
   assign fields and variables, connect sites and evaluate expressions. Expression values come from
   the per-statement value pool; texts from the string pool. */

%define api.prefix {tamyy}
%define api.token.prefix {TAM_}

%code requires {
#include "tnValue.h"
}

%code {
#include <cstdio>

#include "language/tnParserActions.h"
#include "tnBuiltins.h"
#include "tnParser.h"
#include "tnParserState.h"
#include "tnStatements.h"

// Both stacks hold 200 entries and never grow: deeper text is a stack overflow.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200
}

%union {
    float number;
    char* text;
    tnValue* value;
    int depth;
}

%token END 0 "end of input"
%token COMMA ","
%token LPAREN "("
%token RPAREN ")"
%token LBRACKET "["
%token RBRACKET "]"
%token LBRACE "{"
%token RBRACE "}"
%token SEMI ";"
%token ARROW "->"
%token ASSIGN "="
%token PLUS "+"
%token MINUS "-"
%token TIMES "*"
%token DIVIDE "/"
%token DOLLAR "$"
%token CARET "^"
%token ATSIGN "@"
%token INVALID
%token CONNECT TO
/* Has no precedence: a rule marked with it keeps its conflicts for %expect to count. */
%token NOPRECEDENCE
%token <text> STRING IDENTIFIER
%token <number> NUMBER

%type <value> expr arglist moreexprs optargs
%type <text> blockname optname fileref
%type <number> optindex

/* Loosest first; a unit or cast word and "->" bind tightest. */
%left "+"
%left "-"
%left "*" "/"
%left "^"
%precedence UMINUS
%precedence "->" IDENTIFIER

/* One shift/reduce conflict, settled by shifting: a word after the first word of a statement
   names a block (keyword name { ... }), so a cast cannot start an expression statement. The
   other: (type name) reads as the cast rule rather than as a cast expression in parentheses; both
   make the same value. */
%expect 2

%start input

%%

input
    : begin statements
    ;

begin
    : %empty                { tambegin(); }
    ;

statements
    : %empty
    | statements statement  { tamstatementdone(); }
    ;

statement
    : form                  { tamrewind(); }
    ;

form
    : IDENTIFIER blockname
        { $<depth>$ = gettamdepth(); tamopenblock($1, $2); }
      block
        { tamclose($<depth>3); }
    | IDENTIFIER blockname "->"
        { $<depth>$ = gettamdepth(); tamopenstatement($1, $2); }
      assignment ";"
        { tamclose($<depth>4); }
    | IDENTIFIER optargs
        { $<depth>$ = gettamdepth(); tamopenconstruct($1, $2); }
      block
        { tamclose($<depth>3); }
    | IDENTIFIER fileref optargs optname ";"
        { int depth = gettamdepth(); tamfileref($1, $2, $3, $4); tamclose(depth); }
    | IDENTIFIER fileref optargs optname "{"
        { $<depth>$ = tamopenfileref($1, $2, $3, $4); }
      blockstatements "}"
        { tamclose($<depth>6); }
    | IDENTIFIER fileref optargs optname "->"
        { $<depth>$ = tamopenfileref($1, $2, $3, $4); }
      assignment ";"
        { tamclose($<depth>6); }
    | assignment ";"
    | expr ";"              { tamsetparsevalue($1); }
    | ";"
    | block
    | error errorend        { tamreport("invalid statement\n"); }
    ;

block
    : "{" blockstatements "}"
    ;

blockstatements
    : %empty
    | blockstatements statement
    ;

assignment
    : IDENTIFIER "=" expr
        { doassign($1, $3); tamsetvariable($1); }
    | IDENTIFIER "[" NUMBER "]" "=" expr
        { doindexassign($1, $3, $6); tamsetvariable($1); }
    | CONNECT expr TO expr
        { doconnect($2, $4); }
    ;

fileref
    : "[" STRING "]"        { $$ = $2; }
    ;

optargs
    : %empty                { $$ = nullptr; }
    | arglist
    ;

errorend
    : ";"
    | "{"
    ;

optname
    : %empty                { $$ = nullptr; }
    | IDENTIFIER
    ;

blockname
    : IDENTIFIER
    | NUMBER                { $$ = tamnumbername($1); }
    ;

expr
    : "$"                   { $$ = tamkindvalue(tnValue::V_UNSUPPLIED); }
    | "@"                   { $$ = tamkindvalue(tnValue::V_ATSIGN); }
    | expr "+" expr         { $$ = tamoperator($1, $3, '+'); }
    | expr "-" expr         { $$ = tamoperator($1, $3, '-'); }
    | expr "*" expr         { $$ = tamoperator($1, $3, '*'); }
    | expr "/" expr         { $$ = tamoperator($1, $3, '/'); }
    | expr "^" expr         { $$ = tamoperator($1, $3, '^'); }
    | "-" expr %prec UMINUS { $$ = tamoperator($2, nullptr, '-'); }
    | IDENTIFIER arglist    { $$ = newtamval(); dofuncall($$, $1, $2); }
    | NUMBER                { $$ = newtamval(); $$->set($1); }
    | expr IDENTIFIER       { $$ = tamunitorcast($1, $2); }
    | IDENTIFIER %prec NOPRECEDENCE { $$ = tamvariable($1); }
    | STRING                { $$ = tamstringvalue($1); }
    | arglist
    | "(" IDENTIFIER IDENTIFIER ")"
        { $$ = newtamval(); tamcast($$, $2, $3); }
    | expr "->" IDENTIFIER optindex
        { $$ = newtamval(); tamfieldref($$, $1, $3, tamtoint($4)); }
    ;

arglist
    : "(" expr moreexprs ")"    { $$ = tamlist($2, $3); }
    | "(" ")"                   { $$ = nullptr; }
    | error ")"                 { $$ = newtamval(); }
    ;

moreexprs
    : %empty                { $$ = nullptr; }
    | moreexprs "," expr    { $$ = tammoreexprs($1, $3); }
    ;

optindex
    : %empty                { $$ = -1; }
    | "[" NUMBER "]"        { $$ = $2; }
    ;

%%
