/* The psurf text grammar. Each csurf is a node list, an edge list, a face list and optional
   curve and patch sections; options in square brackets set the properties of the element they
   are read in, and some of them stay in force for the elements after it. */

%define api.prefix {rpyy}
%define api.token.prefix {PS_}

%code {
#include "geometry/psurfParse.h"
#include "tnMessages.h"

int rpyylex();
void rpyyerror(const char* message);

// The stack starts at 200 entries and doubles up to 10000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%union {
    float number;
    char* word;
}

%token OTHER 258
%token SEMI 259 ";"
%token COMMA 260 ","
%token LBRACKET 261 "["
%token RBRACKET 262 "]"
%token LPAREN 263 "("
%token RPAREN 264 ")"
%token MINUS 267 "-"
%token TUBE 268 BIG 269 CURVE 270 PATCH 271 TIME 272 RES 273 TYPE 274 ATTRIBUTE 275
%token TEXTURE 276 URES 277 VRES 278 BOUND 279 SMOOTH 280 FLAT 281 ATEXTURE 282 RGB 283
%token <number> NUMBER 284
%token <word> WORD 285

%type <number> num

/* A csurf's trailing options may be followed by ";" that ends its group or by ";" that ends the
   empty node list of a next csurf: the group ends (shift), as the writer means it. */
%expect 1

%%

psurffile
    : options csurfgroups
    ;

csurfgroups
    : %empty
    | csurfgroups csurfgroup
    ;

csurfgroup
    : csurfs ";"
    ;

csurfs
    : csurf
    | csurfs csurf
    ;

csurf
    : nodelist ";" edgelist ";" options facelist curvesection patchsection ";" options
        { psparse::finishCsurf(); }
    ;

nodelist
    : %empty            { psparse::startCsurf(); }
    | nodelist node
    ;

node
    : num num num comma nodecolor   { psparse::addNode($1, $2, $3); }
    | num num num comma             { psparse::addNode($1, $2, $3); }
    | error                         { error("error in node\n"); }
    ;

nodecolor
    : "[" RGB color "]"
    ;

color
    : "(" num "," num "," num ")"   { psparse::addColor($2, $4, $6); }
    | error                         { error("error in node colors\n"); }
    ;

comma
    : %empty
    | ","
    ;

edgelist
    : %empty            { psparse::startEdges(); }
    | edgelist edge
    ;

edge
    : num num comma options         { psparse::addEdge($1, $2); }
    | error                         { error("error in edge\n"); }
    ;

facelist
    : %empty            { psparse::startFaces(); }
    | facelist face
    ;

face
    : facestart vertexlist ";" closeelement options    { psparse::finishFace(); }
    | error ";"                     { error("error in face\n"); }
    ;

facestart
    : %empty            { psparse::startFace(); }
    ;

closeelement
    : %empty            { psparse::closeElement(); }
    ;

curvesection
    : %empty
    | CURVE curvelist
    ;

curvelist
    : %empty            { psparse::startCurves(); }
    | curvelist curve
    ;

curve
    : curvestart vertexlist ";" closeelement options   { psparse::finishCurve(); }
    ;

curvestart
    : %empty            { psparse::startCurve(); }
    ;

patchsection
    : %empty
    | PATCH patchlist
    ;

patchlist
    : %empty            { psparse::startPatches(); }
    | patchlist patch
    ;

patch
    : vertexlist ";" options        { psparse::finishPatch(); }
    ;

vertexlist
    : vertex
    | vertexlist vertex
    ;

vertex
    : num { psparse::markVertex($1); } options
    ;

options
    : %empty
    | options option
    ;

option
    : "[" ATTRIBUTE num arguments "]"       { psparse::setAttribute($3); }
    | "[" BIG "]"                           { psparse::setBig(); }
    | "[" SMOOTH "]"                        { psparse::setSmooth(true); }
    | "[" FLAT "]"                          { psparse::setSmooth(false); }
    | "[" TEXTURE texturepairs "]"
    | "[" ATEXTURE num "(" num "," num ")" "(" num "," num ")" "]"
        { psparse::setATexture($3, $5, $7, $10, $12); }
    | "[" TIME timevalues "]"
    | "[" RES num "]"                       { psparse::setCurveResolution($3); }
    | "[" URES num "]"                      { psparse::setUResolution($3); }
    | "[" URES num num "]"                  { psparse::setUResolutions($3, $4); }
    | "[" VRES num "]"                      { psparse::setVResolution($3); }
    | "[" VRES num num "]"                  { psparse::setVResolutions($3, $4); }
    | "[" TUBE "(" num "," num ")" "(" num "," num ")" "]"
        { psparse::setTube($4, $6, $9, $11); }
    | "[" TYPE WORD "]"                     { psparse::setType($3); }
    | "[" BOUND num "]"
    | "[" arguments "]"                     { psparse::unrecognized(); }
    ;

texturepairs
    : texturepair
    | texturepairs texturepair
    ;

texturepair
    : "(" num "," num ")"                   { psparse::addTexturePair($2, $4); }
    ;

timevalues
    : %empty
    | timevalues num                        { psparse::addTime($2); }
    ;

arguments
    : %empty
    | arguments num
    | arguments WORD
    ;

num
    : NUMBER            { $$ = $1; }
    | "-" NUMBER        { $$ = -$2; }
    ;

%%
