#pragma once
// The small picture below the reports' title: a strip of film.
#include <QImage>

QImage MarqueeLogo();
