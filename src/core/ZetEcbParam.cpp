/*
 * Builds one event-table entry from a handler and its sender range.
 */
#include "core/ZetEcbParam.h"

std::shared_ptr<ZetEcbParam> ZetEcbParam::initWithSEL_Range(Sel sel, int range)
{
    auto param = std::make_shared<ZetEcbParam>();
    param->m_sel = std::move(sel);
    param->m_range = range;
    return param;
}
