#pragma once

#include "XeeTool.h"

// A hand tool: an open hand, a closed one while the button is down, and
// nothing else.
class XeeMoveTool : public XeeTool {
public:
    using XeeTool::XeeTool;

    static std::unique_ptr<XeeMoveTool> toolForView(XeeToolHost* view) { return std::make_unique<XeeMoveTool>(view); }

    void mouseDraggedToRelative(QPointF p, QPointF delta) override;
    std::optional<Qt::CursorShape> cursor() const override;
};
