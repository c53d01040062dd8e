// Display result codes: our own numbers under the DirectDraw names the engine reports.
#pragma once

namespace cv {

// 0 is success; every failure is negative.
constexpr int DD_OK = 0;
constexpr int DDERR_UNSUPPORTED = -4097;
constexpr int DDERR_GENERIC = -4098;
constexpr int DDERR_OUTOFMEMORY = -4099;
constexpr int DDERR_OUTOFVIDEOMEMORY = -4100;
constexpr int DDERR_INVALIDPARAMS = -4101;
constexpr int DDERR_ALREADYINITIALIZED = -4102;
constexpr int DDERR_CANNOTATTACHSURFACE = -4103;
constexpr int DDERR_CANNOTDETACHSURFACE = -4104;
constexpr int DDERR_CURRENTLYNOTAVAIL = -4105;
constexpr int DDERR_EXCEPTION = -4106;
constexpr int DDERR_HEIGHTALIGN = -4107;
constexpr int DDERR_INCOMPATIBLEPRIMARY = -4108;
constexpr int DDERR_INVALIDCAPS = -4109;
constexpr int DDERR_INVALIDCLIPLIST = -4110;
constexpr int DDERR_INVALIDMODE = -4111;
constexpr int DDERR_INVALIDOBJECT = -4112;
constexpr int DDERR_INVALIDPIXELFORMAT = -4113;
constexpr int DDERR_INVALIDRECT = -4114;
constexpr int DDERR_LOCKEDSURFACES = -4115;
constexpr int DDERR_NO3D = -4116;
constexpr int DDERR_NOALPHAHW = -4117;
constexpr int DDERR_NOCLIPLIST = -4118;
constexpr int DDERR_NOCOLORCONVHW = -4119;
constexpr int DDERR_NOCOOPERATIVELEVELSET = -4120;
constexpr int DDERR_NOCOLORKEY = -4121;
constexpr int DDERR_NOCOLORKEYHW = -4122;
constexpr int DDERR_NOEXCLUSIVEMODE = -4123;
constexpr int DDERR_NOFLIPHW = -4124;
constexpr int DDERR_NOGDI = -4125;
constexpr int DDERR_NOMIRRORHW = -4126;
constexpr int DDERR_NOTFOUND = -4127;
constexpr int DDERR_NOOVERLAYHW = -4128;
constexpr int DDERR_NORASTEROPHW = -4129;
constexpr int DDERR_NOROTATIONHW = -4130;
constexpr int DDERR_NOSTRETCHHW = -4131;
constexpr int DDERR_NOT4BITCOLOR = -4132;
constexpr int DDERR_NOT4BITCOLORINDEX = -4133;
constexpr int DDERR_NOT8BITCOLOR = -4134;
constexpr int DDERR_NOTEXTUREHW = -4135;
constexpr int DDERR_NOVSYNCHW = -4136;
constexpr int DDERR_NOZBUFFERHW = -4137;
constexpr int DDERR_NOZOVERLAYHW = -4138;
constexpr int DDERR_OUTOFCAPS = -4139;
constexpr int DDERR_OVERLAYCANTCLIP = -4140;
constexpr int DDERR_OVERLAYCOLORKEYONLYONEACTIVE = -4141;
constexpr int DDERR_PALETTEBUSY = -4142;
constexpr int DDERR_COLORKEYNOTSET = -4143;
constexpr int DDERR_SURFACEALREADYATTACHED = -4144;
constexpr int DDERR_SURFACEALREADYDEPENDENT = -4145;
constexpr int DDERR_SURFACEBUSY = -4146;
constexpr int DDERR_SURFACEISOBSCURED = -4147;
constexpr int DDERR_SURFACELOST = -4148;
constexpr int DDERR_SURFACENOTATTACHED = -4149;
constexpr int DDERR_TOOBIGHEIGHT = -4150;
constexpr int DDERR_TOOBIGSIZE = -4151;
constexpr int DDERR_TOOBIGWIDTH = -4152;
constexpr int DDERR_UNSUPPORTEDFORMAT = -4153;
constexpr int DDERR_UNSUPPORTEDMASK = -4154;
constexpr int DDERR_VERTICALBLANKINPROGRESS = -4155;
constexpr int DDERR_WASSTILLDRAWING = -4156;
constexpr int DDERR_XALIGN = -4157;
constexpr int DDERR_INVALIDDIRECTDRAWGUID = -4158;
constexpr int DDERR_DIRECTDRAWALREADYCREATED = -4159;
constexpr int DDERR_NODIRECTDRAWHW = -4160;
constexpr int DDERR_PRIMARYSURFACEALREADYEXISTS = -4161;
constexpr int DDERR_NOEMULATION = -4162;
constexpr int DDERR_REGIONTOOSMALL = -4163;
constexpr int DDERR_CLIPPERISUSINGHWND = -4164;
constexpr int DDERR_NOCLIPPERATTACHED = -4165;
constexpr int DDERR_NOHWND = -4166;
constexpr int DDERR_HWNDSUBCLASSED = -4167;
constexpr int DDERR_HWNDALREADYSET = -4168;
constexpr int DDERR_NOPALETTEATTACHED = -4169;
constexpr int DDERR_NOPALETTEHW = -4170;
constexpr int DDERR_BLTFASTCANTCLIP = -4171;
constexpr int DDERR_NOBLTHW = -4172;
constexpr int DDERR_NODDROPSHW = -4173;
constexpr int DDERR_OVERLAYNOTVISIBLE = -4174;
constexpr int DDERR_NOOVERLAYDEST = -4175;
constexpr int DDERR_INVALIDPOSITION = -4176;
constexpr int DDERR_NOTAOVERLAYSURFACE = -4177;
constexpr int DDERR_EXCLUSIVEMODEALREADYSET = -4178;
constexpr int DDERR_NOTFLIPPABLE = -4179;
constexpr int DDERR_CANTDUPLICATE = -4180;
constexpr int DDERR_NOTLOCKED = -4181;
constexpr int DDERR_CANTCREATEDC = -4182;
constexpr int DDERR_NODC = -4183;
constexpr int DDERR_WRONGMODE = -4184;
constexpr int DDERR_IMPLICITLYCREATED = -4185;
constexpr int DDERR_NOTPALETTIZED = -4186;

// Number of codes with a text of their own.
constexpr int kDDErrorCodeCount = 91;

}  // namespace cv
