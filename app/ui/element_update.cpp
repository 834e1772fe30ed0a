/*
 * Carries out one posted record: the operation code selects which property of the element changes,
 * and the element is redrawn after it.
 */
#include "app/ui/element_update.h"

#include "outside/qorvel/qorvel.h"

namespace vexa::app {

void ApplyElementUpdate(const ElementUpdate& update, IPlugin* root) {
    IPlugin* element = update.element;
    if (!element) {
        return;
    }
    switch (update.operation) {
        case kSetElementText:
            element->SetText(update.text.c_str());
            Plugin_Redraw(element, 1);
            break;
        case kEnableElement:
            element->SetDisabled(update.flag);
            Plugin_Redraw(element, 1);
            break;
        case kSetElementVisible:
            Plugin_SetVisible(element, update.argument);
            Plugin_Redraw(element, 1);
            // A shown or hidden element also changes what is seen of its surroundings, so
            // redrawing the element alone would not be enough.
            if (root) {
                Plugin_Redraw(root, 1);
            }
            break;
        default:
            break;
    }
}

}  // namespace vexa::app
