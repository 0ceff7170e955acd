#include "Multilang.h"

TMultiLang::TMultiLang(QObject* owner) : QObject(owner) {}

QString TMultiLang::GetText(const QString& text) { return text; }
