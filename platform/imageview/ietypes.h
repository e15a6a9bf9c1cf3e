// SPDX-License-Identifier: MIT
// The image view's enumerations and sets.
#pragma once

#include <cstdint>

#include "vcl/types.h"

// Pixels are held as 0xFFRRGGBB, exactly what an opaque 32-bit screen image holds, so a repaint
// copies them as they are: a clear top byte shows as a hole in a window with an alpha channel.
using TIEPixel = std::uint32_t;

// Names the choices that the view and its program pass to each other. The enumerations followed by
// a BRISVANE_SET_MEMBER line and a TSet alias are options held together as sets, such as the
// view's LayerOptions; the others name one value at a time.
enum TIEPixelFormat { ie24RGB };

enum TIEUndoSource { ieuImage };

enum TIEBrushShape { iecsDefault };

enum TIEBrushFill { iebfSolid, iebfSpray };

// Notifications the view raises for the user's own brush strokes.
enum TIEUserInteractionEvent : int {
  // Raised once a stroke is open: at the press on the image, or, for a press off it, at the first
  // drag that paints, so a press that never paints raises nothing.
  ieiPaintStart = 6,
  ieiPainting = 7,
  ieiPaintEnd = 8,
  ieiPaintCanceled = 9,
};

enum TIELayerOption {
  loAllowMultiSelect,
  loAutoUndoChangesByUser,
  loAutoUndoChangesByCode,
  loAutoPromptForImage,
  loAutoFixBorders,
  loDynamicCanvas,
  loPreventOutOfBounds,
  loResizeOnRotate,
  loDragSelection,
};
BRISVANE_SET_MEMBER(TIELayerOption);
using TIELayerOptions = TSet<TIELayerOption>;

enum TIESelectionOption {
  iesoAnimated,
  iesoSizeable,
  iesoMoveable,
  iesoCanScroll,
  iesoDisableNewSelection,
  iesoCircleSizeable,
};
BRISVANE_SET_MEMBER(TIESelectionOption);
using TIESelectionOptions = TSet<TIESelectionOption>;

enum TIEMouseInteractLayersItem { mlMoveLayers, mlResizeLayers, mlRotateLayers };
BRISVANE_SET_MEMBER(TIEMouseInteractLayersItem);
using TIEMouseInteractLayers = TSet<TIEMouseInteractLayersItem>;

// A left press begins a stroke only while the view's MouseInteractGeneral holds miBrushTool.
enum TIEMouseInteractItem { miZoom, miScroll, miSelect, miBrushTool };
BRISVANE_SET_MEMBER(TIEMouseInteractItem);
using TIEMouseInteract = TSet<TIEMouseInteractItem>;

enum TIEShiftStateItem {
  iessCtrl_SubFromSel,
  iessCtrl_KeySizing,
  iessCtrl_DelPoint,
  iessShift_AddToSel,
  iessShift_AddLyrSel,
  iessShift_FastMove,
  iessShift_RotateLock,
  iessShift_LineLock,
  iessShift_CircularCurve,
  iessShift_MoveSnapping,
  iessAlt_Curve,
  iessAlt_MaintainAR,
  iessAlt_InvertWheel,
};
BRISVANE_SET_MEMBER(TIEShiftStateItem);
using TIEShiftStates = TSet<TIEShiftStateItem>;
