// The screens' common headers on top of the library's.
#pragma once

#include "CorePrecompiled.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
