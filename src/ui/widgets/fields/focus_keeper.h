#pragma once

class QWidget;

// Turns a control off while work runs and back on afterwards, without losing the keyboard's
// place. Qt hands the focus of a control that goes off to the next one in the Tab chain, so a
// second Space meant for "测试连接" would press "保存配置". The focus comes back when the control
// is on again, unless the user has put it elsewhere meanwhile. `widget` may be a composite
// field: the focused control inside it gets the focus back.
void setEnabledKeepingFocus(QWidget *widget, bool enabled);
