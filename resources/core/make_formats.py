#!/usr/bin/env python3
"""Writes the output-profile catalogue (Formats.plist), its icons (profiles/*.png)
and the resource file (formats.qrc) that compiles both into the core library.

Run from anywhere: python3 resources/core/make_formats.py
The icons are drawn by ffmpeg (drawbox/drawtext) so nothing else is needed."""

import os
import plistlib
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Readable codec name -> ffmpeg encoder.
CODECS = {
    "H.264": "libx264",
    "H.265": "libx265",
    "MPEG-4": "mpeg4",
    "Xvid": "libxvid",
    "MPEG-2": "mpeg2video",
    "MPEG-1": "mpeg1video",
    "VP8": "libvpx",
    "VP9": "libvpx-vp9",
    "Theora": "libtheora",
    "WMV 8": "wmv2",
    "WMV 7": "wmv1",
    "Sorenson Spark": "flv",
    "MJPEG": "mjpeg",
    "AAC": "aac",
    "MP3": "libmp3lame",
    "MP2": "mp2",
    "AC3": "ac3",
    "Vorbis": "libvorbis",
    "Opus": "libopus",
    "FLAC": "flac",
    "ALAC": "alac",
    "WMA": "wmav2",
    "PCM": "pcm_s16le",
    "PCM Big-Endian": "pcm_s16be",
}

VBITRATES = "256,512,768,1000,1500,2000,2500,3000,4000,5000,6000,8000,10000"
FPS = "15,23.976,24,25,29.97,30,50,59.94,60"
FPS_MPEG = "23.976,24,25,29.97,30,50,59.94,60"
RES = "320*240,640*360,640*480,854*480,1280*720,1920*1080"
RES_HD = "640*360,854*480,1280*720,1920*1080"
RES_UHD = "854*480,1280*720,1920*1080,2560*1440,3840*2160"
ABITRATES = "64,96,128,160,192,256,320"
RATES = "22050,32000,44100,48000"


def param(default, values):
    assert str(default) in values.split(","), (default, values)
    return {"default": str(default), "values": values}


def video(title, ext, image, ftype, vcodecs, vb, fps, res, acodecs, ab, sr,
          vbs=VBITRATES, fpss=FPS, ress=RES, abs_=ABITRATES, srs=RATES):
    return {
        "title": title, "ext": ext, "image": image, "formattype": ftype,
        "vcodec": param(vcodecs.split(",")[0], vcodecs),
        "vbitrate": param(vb, vbs),
        "framerate": param(fps, fpss),
        "resolution": param(res, ress),
        "acodec": param(acodecs.split(",")[0], acodecs),
        "abitrate": param(ab, abs_),
        "samplerate": param(sr, srs),
    }


def audio(title, ext, image, acodecs, ab, sr, abs_=ABITRATES, srs=RATES):
    # Lossless codecs take no bit rate: their bit rate choice is empty.
    return {
        "title": title, "ext": ext, "image": image, "formattype": 4,
        "acodec": param(acodecs.split(",")[0], acodecs),
        "abitrate": {"default": str(ab), "values": abs_} if ab == "" else param(ab, abs_),
        "samplerate": param(sr, srs),
    }


# formattype: 0 plays in the Apple media library, 1 any other video, 4 audio only.
DEVICES = [
    video("iPhone4,iPod touch 4", "mp4", "iphone4", 0, "H.264,MPEG-4", 2500, 30, "1280*720",
          "AAC", 128, 44100, vbs="768,1000,1500,2000,2500,3000,4000",
          fpss="24,25,29.97,30", ress="480*320,640*480,960*640,1280*720", srs="32000,44100,48000"),
    video("iPhone (1080p)", "mp4", "iphone", 0, "H.264,H.265", 5000, 30, "1920*1080",
          "AAC", 160, 48000, ress=RES_UHD, fpss="24,25,29.97,30,50,59.94,60"),
    video("iPad (1080p)", "mp4", "ipad", 0, "H.264,H.265", 5000, 30, "1920*1080",
          "AAC", 160, 48000, ress=RES_UHD),
    video("Apple TV (1080p)", "mp4", "appletv", 0, "H.264,H.265", 6000, 30, "1920*1080",
          "AAC", 192, 48000, ress=RES_UHD),
    video("Android Phone (1080p)", "mp4", "android", 1, "H.264,H.265", 4000, 30, "1920*1080",
          "AAC", 128, 44100, ress=RES_UHD),
    video("Android Tablet (720p)", "mp4", "androidtab", 1, "H.264,H.265", 2500, 30, "1280*720",
          "AAC", 128, 44100, ress=RES_UHD),
    video("Smart TV (1080p)", "mkv", "smarttv", 1, "H.264,H.265,MPEG-4", 8000, 25, "1920*1080",
          "AC3,AAC,MP3", 192, 48000, ress=RES_UHD, srs="32000,44100,48000"),
    video("PlayStation 4/5", "mp4", "playstation", 1, "H.264", 6000, 30, "1920*1080",
          "AAC", 192, 48000, ress=RES_HD),
    video("Xbox One/Series", "mp4", "xbox", 1, "H.264,H.265", 6000, 30, "1920*1080",
          "AAC", 192, 48000, ress=RES_UHD),
    video("Nintendo Switch", "mp4", "switch", 1, "H.264", 2500, 30, "1280*720",
          "AAC", 128, 48000, ress="640*360,854*480,1280*720"),
    video("YouTube (1080p)", "mp4", "youtube", 1, "H.264,H.265", 8000, 30, "1920*1080",
          "AAC", 192, 48000, ress=RES_UHD, fpss="24,25,29.97,30,50,59.94,60"),
    video("Web Video (WebM 480p)", "webm", "webvideo", 1, "VP9,VP8", 1000, 30, "854*480",
          "Opus,Vorbis", 128, 48000, ress=RES_HD, srs="48000"),
    video("iBooks Author (m4v/m4a)", "m4v", "ibooks", 0, "H.264", 2000, 30, "1280*720",
          "AAC", 128, 44100, ress="640*480,854*480,1024*768,1280*720",
          srs="32000,44100,48000"),
]

FORMATS = [
    video("MP4 H.264/AAC (mp4)", "mp4", "mp4", 0, "H.264,H.265,MPEG-4", 2000, 25, "1280*720",
          "AAC,MP3", 128, 44100, ress=RES_UHD),
    video("HEVC H.265/AAC (mp4)", "mp4", "hevc", 0, "H.265,H.264", 1500, 25, "1280*720",
          "AAC,MP3", 128, 44100, ress=RES_UHD),
    video("MKV Matroska (mkv)", "mkv", "mkv", 1, "H.264,H.265,MPEG-4,VP9,Theora", 2000, 25,
          "1280*720", "AAC,MP3,AC3,Vorbis,FLAC", 160, 48000, ress=RES_UHD,
          srs="32000,44100,48000"),
    video("WebM VP9/Opus (webm)", "webm", "webm", 1, "VP9,VP8", 1000, 25, "854*480",
          "Opus,Vorbis", 128, 48000, ress=RES_HD, srs="48000"),
    video("MOV QuickTime (mov)", "mov", "mov", 0, "H.264,H.265,MPEG-4,MJPEG", 2500, 25,
          "1280*720", "AAC,ALAC,PCM", 160, 48000, ress=RES_UHD),
    video("AVI Video (avi)", "avi", "avi", 1, "MPEG-4,Xvid,H.264,MJPEG", 1500, 25, "640*480",
          "MP3,AC3", 128, 44100, srs="32000,44100,48000"),
    video("MPEG-2 Video (mpg)", "mpg", "mpeg2", 1, "MPEG-2,MPEG-1", 4000, 25, "720*576",
          "MP2,AC3", 192, 48000, fpss=FPS_MPEG, ress="352*288,720*480,720*576,1280*720,1920*1080",
          srs="32000,44100,48000"),
    video("WMV Windows Media (wmv)", "wmv", "wmv", 1, "WMV 8,WMV 7", 1500, 25, "640*480",
          "WMA", 128, 44100, abs_="64,96,128,160,192"),
    video("OGV Theora/Vorbis (ogv)", "ogv", "ogv", 1, "Theora", 1500, 25, "640*480",
          "Vorbis", 128, 44100),
    video("FLV Flash Video (flv)", "flv", "flv", 1, "Sorenson Spark,H.264", 768, 25, "640*360",
          "MP3,AAC", 96, 44100, srs="22050,44100"),
]

AUDIOS = [
    audio("MP3 Audio (mp3)", "mp3", "mp3", "MP3", 192, 44100),
    audio("AAC Audio (m4a)", "m4a", "m4a", "AAC", 192, 44100),
    audio("Apple Lossless (m4a)", "m4a", "alac", "ALAC", "", 44100, abs_="",
          srs="44100,48000,96000"),
    audio("FLAC Lossless (flac)", "flac", "flac", "FLAC", "", 44100, abs_="",
          srs="22050,32000,44100,48000,96000"),
    audio("WAV Audio (wav)", "wav", "wav", "PCM", "", 44100, abs_="",
          srs="22050,32000,44100,48000,96000"),
    audio("AIFF Audio (aiff)", "aiff", "aiff", "PCM Big-Endian", "", 44100, abs_="",
          srs="22050,32000,44100,48000,96000"),
    audio("Ogg Vorbis Audio (ogg)", "ogg", "ogg", "Vorbis", 160, 44100),
    audio("Opus Audio (opus)", "opus", "opus", "Opus", 128, 48000,
          abs_="32,48,64,96,128,160,192,256", srs="8000,12000,16000,24000,48000"),
    audio("WMA Audio (wma)", "wma", "wma", "WMA", 128, 44100, abs_="64,96,128,160,192"),
    audio("AC3 Audio (ac3)", "ac3", "ac3", "AC3", 192, 48000,
          abs_="96,128,160,192,224,256,320,384,448,640", srs="32000,44100,48000"),
]

# Icon name -> (label, background colour).
ICONS = {
    "iphone4": ("iPhone 4", "0x4a4a4a"), "iphone": ("iPhone", "0x1c1c1e"),
    "ipad": ("iPad", "0x3a3a3c"), "appletv": ("TV", "0x000000"),
    "android": ("Android", "0x3ddc84"), "androidtab": ("Tablet", "0x2e9e60"),
    "smarttv": ("Smart TV", "0x2b3a67"), "playstation": ("PS", "0x003791"),
    "xbox": ("Xbox", "0x107c10"), "switch": ("Switch", "0xe60012"),
    "youtube": ("YouTube", "0xcc0000"), "webvideo": ("Web", "0x6a1b9a"),
    "ibooks": ("iBooks", "0xff9500"),
    "mp4": ("MP4", "0x1565c0"), "hevc": ("HEVC", "0x0d47a1"), "mkv": ("MKV", "0x4527a0"),
    "webm": ("WebM", "0x00838f"), "mov": ("MOV", "0x37474f"), "avi": ("AVI", "0x5d4037"),
    "mpeg2": ("MPEG", "0x455a64"), "wmv": ("WMV", "0x0078d7"), "ogv": ("OGV", "0x7cb342"),
    "flv": ("FLV", "0xd84315"),
    "mp3": ("MP3", "0xef6c00"), "m4a": ("M4A", "0xc2185b"), "alac": ("ALAC", "0xad1457"),
    "flac": ("FLAC", "0x558b2f"), "wav": ("WAV", "0x00695c"), "aiff": ("AIFF", "0x283593"),
    "ogg": ("OGG", "0x9e9d24"), "opus": ("Opus", "0x00897b"), "wma": ("WMA", "0x1976d2"),
    "ac3": ("AC3", "0x424242"),
}


def draw_icon(name, label, colour):
    path = os.path.join(HERE, "profiles", name + ".png")
    size = 18 if len(label) <= 4 else (14 if len(label) <= 6 else 11)
    text = label.replace(":", "\\:")
    graph = (
        f"drawbox=x=0:y=0:w=64:h=64:color={colour}@1:t=fill,"
        f"drawbox=x=4:y=4:w=56:h=56:color=white@0.35:t=2,"
        f"drawbox=x=10:y=44:w=44:h=6:color=white@0.6:t=fill,"
        f"drawtext=fontfile={FONT}:text='{text}':fontsize={size}:fontcolor=white:"
        f"x=(w-text_w)/2:y=(h-text_h)/2-6"
    )
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", "color=c=black:s=64x64:d=1", "-vf", graph, "-frames:v", "1",
                    "-pix_fmt", "rgb24", path], check=True)


def main():
    profiles = DEVICES + FORMATS + AUDIOS
    titles = [p["title"] for p in profiles]
    assert len(titles) == len(set(titles)), "titles must be unique"
    for p in profiles:
        assert p["image"] in ICONS, p["image"]
        for key in ("vcodec", "acodec"):
            if key in p:
                for v in p[key]["values"].split(","):
                    assert v in CODECS, v
    catalogue = {"Devices": DEVICES, "Formats": FORMATS, "Audios": AUDIOS, "codecMap": CODECS}
    with open(os.path.join(HERE, "Formats.plist"), "wb") as f:
        plistlib.dump(catalogue, f, fmt=plistlib.FMT_XML, sort_keys=False)
    os.makedirs(os.path.join(HERE, "profiles"), exist_ok=True)
    for name, (label, colour) in ICONS.items():
        draw_icon(name, label, colour)
    with open(os.path.join(HERE, "formats.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/formats">\n')
        f.write('  <file>Formats.plist</file>\n')
        for name in sorted(ICONS):
            f.write(f'  <file>profiles/{name}.png</file>\n')
        f.write('</qresource>\n</RCC>\n')


if __name__ == "__main__":
    main()
