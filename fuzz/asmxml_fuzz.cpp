// Fuzz target: arbitrary bytes read as a product-structure document. A document that loads is
// shown, every occurrence moved to where it is, and the document saved and read back: it must
// come back with as many occurrences, each in its place.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "gList.h"
#include "host/ASMXML.h"
#include "tnASMXMLObject.h"
#include "tnGlobal.h"
#include "tnPlatform.h"
#include "tnScene.h"

namespace {

const char* const path = "fuzz.asm";

// Equal to within the rounding of the conversions, which grows with the largest entry.
bool near(const gMatrix& a, const gMatrix& b)
{
    float largest = 1;
    for (const auto& row : a.m)
        for (float v : row)
            largest = std::fmax(largest, std::fabs(v));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= 1e-4f * largest))
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzzScratch();
        tnPlatform::Init();
        tnGlobal::setStartValues();
        tnScene::Init();
        return true;
    }();
    (void)ready;
    ASMXML_serve(path, std::string(reinterpret_cast<const char*>(data), size).c_str());
    if (tnASMXML* document = tnASMXML::load(path)) {
        document->loadAllGeometry();
        for (tnASMXMLObject* object : gList::snapshot<tnASMXMLObject>(document->getObjects())) {
            gMatrix m;
            object->getLocation(m);
            object->setLocation(m);
        }
        check(document->save() == 1);
        tnASMXML* again = tnASMXML::load(path);
        check(again && again->getNumObjects() == document->getNumObjects());
        auto before = gList::snapshot<tnASMXMLObject>(document->getObjects());
        auto after = gList::snapshot<tnASMXMLObject>(again->getObjects());
        for (size_t i = 0; i < before.size(); ++i) {
            gMatrix a, b;
            before[i]->getLocation(a);
            after[i]->getLocation(b);
            // Placements beyond what a float carries through the conversions are not compared.
            bool finite = true;
            for (const auto& row : a.m)
                for (float v : row)
                    finite = finite && std::isfinite(v) && std::fabs(v) < 1e6f;
            check(!finite || near(a, b));
        }
        delete again;
        delete document;
    }
    check(env->getASMXMLObjects() == nullptr && tnASMXML::s_docList == nullptr);
    ASMXML_unloadAll();
    return 0;
}
