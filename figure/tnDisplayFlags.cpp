/*
 * Keeps one byte per display type; set() and get() both reach it through slot(), which maps the
 * numbers 0 to 8 to members and answers null otherwise.
 */
#include "tnDisplayFlags.h"

tnDisplayFlagsImp::tnDisplayFlagsImp()
    : own{0, 0, 0, 0},
      m_visible(1),
      m_type1(0),
      m_mode(2),
      m_type5(0),
      m_type8(0),
      m_type6(0),
      m_type7(0),
      m_type2(0),
      m_type3(0)
{
}

unsigned char* tnDisplayFlagsImp::slot(int type)
{
    // The cast selects the const overload; without it the call would recurse endlessly.
    return const_cast<unsigned char*>(static_cast<const tnDisplayFlagsImp*>(this)->slot(type));
}

const unsigned char* tnDisplayFlagsImp::slot(int type) const
{
    switch (type) {
    case 0: return &m_visible;
    case 1: return &m_type1;
    case 2: return &m_type2;
    case 3: return &m_type3;
    case 4: return &m_mode;
    case 5: return &m_type5;
    case 6: return &m_type6;
    case 7: return &m_type7;
    case 8: return &m_type8;
    default: return nullptr;
    }
}

void tnDisplayFlagsImp::set(e_displayType type, int value)
{
    // The low byte is kept, so 256 stores 0 and -1 stores 255.
    if (unsigned char* flag = slot(type))
        *flag = static_cast<unsigned char>(value & 0xff);
}

int tnDisplayFlagsImp::get(e_displayType type) const
{
    const unsigned char* flag = slot(type);
    return flag ? *flag : 0;
}
