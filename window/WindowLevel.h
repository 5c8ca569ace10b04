#pragma once

class QWidget;

// Window levels: 0 normal, 3 floating (kept above the other windows).
void kz_setWindowLevel(QWidget* window, int level);
int kz_windowLevel(const QWidget* window);
