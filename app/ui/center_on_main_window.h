// Places a skinned dialog in the middle of the main window, sized by the root node of its
// layout (the work area's middle when there is no main window).
#pragma once

class CWnd;
class IPlugin;

void CenterOnMainWindow(CWnd& dialog, IPlugin* root);
