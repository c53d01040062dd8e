#include <string>

#include "cvdx/cvdx_dd.h"

namespace cv {
namespace {

struct CodeText {
    int code;
    const char* text;
};

constexpr CodeText kTexts[] = {
    {DD_OK, "No error."},
    {DDERR_UNSUPPORTED, "Action not supported."},
    {DDERR_GENERIC, "Generic failure."},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the function are incorrect."},
    {DDERR_ALREADYINITIALIZED, "This object is already initialized."},
    {DDERR_CANNOTATTACHSURFACE, "This surface can not be attached to the requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "This surface can not be detached from the requested surface."},
    {DDERR_CURRENTLYNOTAVAIL, "Support is currently not available."},
    {DDERR_EXCEPTION, "An exception was encountered while performing the requested operation."},
    {DDERR_HEIGHTALIGN,
     "Height of rectangle provided is not a multiple of the required alignment."},
    {DDERR_INCOMPATIBLEPRIMARY,
     "Unable to match primary surface creation request with existing primary surface."},
    {DDERR_INVALIDCAPS, "One or more of the capability bits passed to the callback are incorrect."},
    {DDERR_INVALIDCLIPLIST, "DirectDraw does not support the provided clip list."},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode."},
    {DDERR_INVALIDOBJECT, "DirectDraw received a pointer that was an invalid DirectDraw object."},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format was invalid as specified."},
    {DDERR_INVALIDRECT, "Rectangle provided was invalid."},
    {DDERR_LOCKEDSURFACES,
     "Operation could not be carried out because one or more surfaces are locked."},
    {DDERR_NO3D, "There is no 3D present."},
    {DDERR_NOALPHAHW,
     "Operation could not be carried out because there is no alpha acceleration hardware present "
     "or available."},
    {DDERR_NOCLIPLIST, "No clip list available."},
    {DDERR_NOCOLORCONVHW,
     "Operation could not be carried out because there is no color conversion hardware present or "
     "available."},
    {DDERR_NOCOOPERATIVELEVELSET,
     "Create function called without DirectDraw object method SetCooperativeLevel being called."},
    {DDERR_NOCOLORKEY, "Surface does not currently have a color key."},
    {DDERR_NOCOLORKEYHW,
     "Operation could not be carried out because there is no hardware support of the destination "
     "color key."},
    {DDERR_NOEXCLUSIVEMODE,
     "Operation requires the application to have exclusive mode but the application does not have "
     "exclusive mode."},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, "There is no GDI present."},
    {DDERR_NOMIRRORHW,
     "Operation could not be carried out because there is no hardware present or available."},
    {DDERR_NOTFOUND, "Requested item was not found."},
    {DDERR_NOOVERLAYHW,
     "Operation could not be carried out because there is no overlay hardware present or "
     "available."},
    {DDERR_NORASTEROPHW,
     "Operation could not be carried out because there is no appropriate raster op hardware "
     "present or available."},
    {DDERR_NOROTATIONHW,
     "Operation could not be carried out because there is no rotation hardware present or "
     "available."},
    {DDERR_NOSTRETCHHW,
     "Operation could not be carried out because there is no hardware support for stretching."},
    {DDERR_NOT4BITCOLOR,
     "DirectDrawSurface is not in 4 bit color palette and the requested operation requires 4 bit "
     "color palette."},
    {DDERR_NOT4BITCOLORINDEX,
     "DirectDrawSurface is not in 4 bit color index palette and the requested operation requires 4 "
     "bit color index palette."},
    {DDERR_NOT8BITCOLOR,
     "DirectDrawSurface is not in 8 bit color mode and the requested operation requires 8 bit "
     "color."},
    {DDERR_NOTEXTUREHW,
     "Operation could not be carried out because there is no texture mapping hardware present or "
     "available."},
    {DDERR_NOVSYNCHW,
     "Operation could not be carried out because there is no hardware support for vertical blank "
     "synchronized operations."},
    {DDERR_NOZBUFFERHW,
     "Operation could not be carried out because there is no hardware support for z buffer "
     "blitting."},
    {DDERR_NOZOVERLAYHW,
     "Overlay surfaces could not be z layered based on their blit order because the hardware does "
     "not support z layering of overlays."},
    {DDERR_OUTOFCAPS,
     "The hardware needed for the requested operation has already been allocated."},
    {DDERR_OVERLAYCANTCLIP, "The hardware does not support clipped overlays."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE,
     "Can only have one color key active at one time for overlays."},
    {DDERR_PALETTEBUSY,
     "Access to this palette is being refused because the palette is already locked by another "
     "thread."},
    {DDERR_COLORKEYNOTSET, "No source color key specified for this operation."},
    {DDERR_SURFACEALREADYATTACHED,
     "This surface is already attached to the surface it is being attached to."},
    {DDERR_SURFACEALREADYDEPENDENT,
     "This surface is already a dependency of the surface it is being made a dependency of."},
    {DDERR_SURFACEBUSY,
     "Access to this surface is being refused because the surface is already locked by another "
     "thread."},
    {DDERR_SURFACEISOBSCURED,
     "Access to the surface is being refused because the surface is obscured."},
    {DDERR_SURFACELOST,
     "Access to this surface is being refused because the surface memory is gone. The "
     "DirectDrawSurface object representing this surface should have Restore called on it."},
    {DDERR_SURFACENOTATTACHED, "The requested surface is not attached."},
    {DDERR_TOOBIGHEIGHT, "Height requested by DirectDraw is too large."},
    {DDERR_TOOBIGSIZE,
     "Size requested by DirectDraw is too large, but the individual height and width are OK."},
    {DDERR_TOOBIGWIDTH, "Width requested by DirectDraw is too large."},
    {DDERR_UNSUPPORTEDFORMAT, "FOURCC format requested is unsupported by DirectDraw."},
    {DDERR_UNSUPPORTEDMASK, "Bitmask in the pixel format requested is unsupported by DirectDraw."},
    {DDERR_VERTICALBLANKINPROGRESS, "Vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING,
     "Informs DirectDraw that the previous blit which is transferring information to or from this "
     "surface is incomplete."},
    {DDERR_XALIGN, "Rectangle provided was not horizontally aligned on the required boundary."},
    {DDERR_INVALIDDIRECTDRAWGUID,
     "The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_NODIRECTDRAWHW,
     "A hardware-only DirectDraw object creation was attempted but the driver did not support any "
     "hardware."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "This process has already created a primary surface."},
    {DDERR_NOEMULATION, "Software emulation not available."},
    {DDERR_REGIONTOOSMALL, "Region passed to Clipper::GetClipList is too small."},
    {DDERR_CLIPPERISUSINGHWND,
     "An attempt was made to set a clip list for a clipper object that is already monitoring a "
     "window."},
    {DDERR_NOCLIPPERATTACHED, "No clipper object attached to surface object."},
    {DDERR_NOHWND,
     "Clipper notification requires a window, or no window has previously been set as the "
     "cooperative level window."},
    {DDERR_HWNDSUBCLASSED,
     "The window used by the DirectDraw cooperative level has been subclassed, which prevents "
     "DirectDraw from restoring state."},
    {DDERR_HWNDALREADYSET,
     "The cooperative level window has already been set. It can not be reset while the process has "
     "surfaces or palettes created."},
    {DDERR_NOPALETTEATTACHED, "No palette object attached to this surface."},
    {DDERR_NOPALETTEHW, "No hardware support for 16 or 256 color palettes."},
    {DDERR_BLTFASTCANTCLIP,
     "A clipper object is attached to the source surface passed into a BltFast call."},
    {DDERR_NOBLTHW, "No blitter hardware present."},
    {DDERR_NODDROPSHW, "No DirectDraw raster operation hardware."},
    {DDERR_OVERLAYNOTVISIBLE, "Returned when GetOverlayPosition is called on a hidden overlay."},
    {DDERR_NOOVERLAYDEST,
     "Returned when GetOverlayPosition is called on an overlay that UpdateOverlay has never been "
     "called on to establish a destination."},
    {DDERR_INVALIDPOSITION,
     "Returned when the position of the overlay on the destination is no longer legal for that "
     "destination."},
    {DDERR_NOTAOVERLAYSURFACE,
     "Returned when an overlay member is called for a non-overlay surface."},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DDERR_NOTFLIPPABLE, "An attempt has been made to flip a surface that is not flippable."},
    {DDERR_CANTDUPLICATE,
     "Can't duplicate primary and 3D surfaces, or surfaces that are implicitly created."},
    {DDERR_NOTLOCKED,
     "Surface was not locked. An attempt to unlock a surface that was not locked at all, or by "
     "this process, has been attempted."},
    {DDERR_CANTCREATEDC, "Windows can not create any more device contexts."},
    {DDERR_NODC, "No device context was ever created for this surface."},
    {DDERR_WRONGMODE,
     "This surface can not be restored because it was created in a different mode."},
    {DDERR_IMPLICITLYCREATED,
     "This surface can not be restored because it is an implicitly created surface."},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface."},
};
static_assert(sizeof kTexts / sizeof kTexts[0] == kDDErrorCodeCount);

}  // namespace

std::string CVDX_DDErrorText(int code) {
    for (const CodeText& c : kTexts)
        if (c.code == code) return c.text;
    return "Unrecognized error value.";
}

}  // namespace cv
