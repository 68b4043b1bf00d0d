#!/usr/bin/env python3
"""Writes the shipped catalogue files and the initial settings files of both editions:

    data/quarnmkvformat.ini      data/quarnmkvconverter.ini
    data/quarnvideoformat.ini    data/quarnvideoconverter.ini

Run from anywhere: python3 src/catalogue/generate_catalogue_data.py
The profile names and their order come from src/catalogue/CategoryTable.cpp (the table the
program is built with), so the files cannot drift from it. Each profile below gives, per list,
the entries and the default entry (marked with a leading '*'); every entry has been checked to
encode with FFmpeg 5.1 (libavcodec-extra) into the profile's container.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))

LIST_KEYS = ['VideoSize', 'VideoBitRate', 'FrameRate', 'VideoEncoder', 'AudioBitRate',
             'SampleRate', 'AudioEncoder', 'Channel', 'Volume']

# The label tables of the editor: what a chosen entry stores.
VIDEO_LABELS = {'mpeg-4': 'mpeg4', 'xvid': 'libxvid', 'h264': 'libx264', 'h265': 'libx265',
                'av1': 'libsvtav1', 'vp9': 'libvpx-vp9', 'keep original': 'copy'}
for n in ('3gp 3g2 mov wmv1 wmv2 wmv3 flv swf msmpeg4 msmpeg4v1 msmpeg4v2 mpeg1video '
          'mpeg2video h263 h263p rawvideo rv10 rv20 dvvideo huffyuv ljpeg mjpeg svq1 zlib').split():
    VIDEO_LABELS[n] = n
AUDIO_LABELS = {'mp3': 'libmp3lame', 'ogg': 'vorbis', 'aac': 'libfaac', 'ac-3': 'ac3',
                'flac': 'libflac', 'amr_nb': 'libopencore_amrnb', 'pcm_s16': 'pcm_s16le',
                'pcm_u16': 'pcm_u16le', 'wma1': 'wmav1', 'wma2': 'wmav2',
                'opus': 'libopus', 'keep original': 'copy'}
for n in 'mp2 pcm_alaw pcm_mulaw adpcm_ms adpcm_ima_wav'.split():
    AUDIO_LABELS[n] = n
CHANNEL_LABELS = {'as source': 'as source', 'mono 1 channel': '1', 'stereo 2 channels': '2'}
VOLUMES = [25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400]

VOLUME = ','.join(('*' if v == 100 else '') + '%d%%' % v for v in VOLUMES)
CH_ANY = 'as source,mono 1 channel,*stereo 2 channels'
CH_TWO = 'mono 1 channel,*stereo 2 channels'   # encoders limited to two channels
CH_STEREO = '*stereo 2 channels'
CH_MONO = '*mono 1 channel'


def video(fmt, ext, sizes, vbr, rates, venc, abr, srates, aenc, ch):
    return dict(Format=fmt, FileExt=ext, VideoSize=sizes, VideoBitRate=vbr, FrameRate=rates,
                VideoEncoder=venc, AudioBitRate=abr, SampleRate=srates, AudioEncoder=aenc,
                Channel=ch, Volume=VOLUME)


def audio(fmt, ext, abr, srates, aenc, ch):
    return dict(Format=fmt, FileExt=ext, VideoSize='null', VideoBitRate='null',
                FrameRate='null', VideoEncoder='null', AudioBitRate=abr, SampleRate=srates,
                AudioEncoder=aenc, Channel=ch, Volume=VOLUME)


# Frequently used lists.
RATES_ANY = 'as source,15,23.976,24,25,*29.97,30'
RATES_MPEG = '23.976,24,*25,29.97,30'       # MPEG-1/2 know only the standard rates
AAC_RATES = 'as source,8000,11025,16000,22050,32000,*44100,48000'
AAC_BR = 'as source,32,48,64,96,*128,160,192,256,320'
MP3_RATES = '8000,11025,16000,22050,32000,*44100,48000'
MP3_BR = '32,48,64,96,*128,160,192,224,256,320'
MP2_BR = '64,96,128,160,*192,224,256,320,384'
AC3_BR = '64,96,128,160,*192,224,256,320,384,448'
WMA_RATES = '22050,32000,*44100,48000'
WMA_BR = '48,64,96,*128,160,192'
VBR_GENERAL = 'as source,512,768,1000,*1500,2000,3000,5000'

SIZES_GENERAL = 'as source,320x240,480x320,*640x480,720x480,720x576,1280x720,1920x1080'

MKV = {
    # Matroska holds every codec of the program; H.264 and AAC are what players expect. New
    # entries go at the end of a list: the settings files store list indices.
    (0, 0): video('matroska', 'mkv', SIZES_GENERAL, VBR_GENERAL, RATES_ANY,
                  '*H264,MPEG-4,Xvid,H265,AV1,VP9,Keep original',
                  'as source,64,96,*128,160,192,256,320', '32000,*44100,48000',
                  '*AAC,MP3,OGG,AC-3,FLAC,Opus,Keep original', CH_TWO),
    # WebM takes VP9 or AV1 pictures and Opus sound (Opus itself runs at 48 kHz). "Keep
    # original" copies a stream as it is, where the container takes its codec.
    (0, 1): video('webm', 'webm', SIZES_GENERAL, VBR_GENERAL, RATES_ANY, '*VP9,AV1,Keep original',
                  '64,96,*128,160,192,256,320', '*48000', '*Opus,Keep original', CH_TWO),
    (1, 0): video('mpeg', 'mpg', '352x240,*352x288,480x480,480x576,640x480,720x480,720x576',
                  '768,*1150,1500,2000,2500,3000', RATES_MPEG, '*MPEG1VIDEO', MP2_BR,
                  '32000,*44100,48000', '*MP2', CH_TWO),
    (1, 1): video('mpeg', 'mpg',
                  '352x480,352x576,480x480,480x576,640x480,704x480,704x576,720x480,*720x576,'
                  '1280x720,1920x1080', '2000,3000,4000,5000,*6000,8000', RATES_MPEG,
                  '*MPEG2VIDEO', '128,160,*192,224,256,320,384', '44100,*48000', '*MP2,AC-3',
                  CH_TWO),
    (1, 2): video('mp4', 'mp4', SIZES_GENERAL, VBR_GENERAL, RATES_ANY, '*MPEG-4,Xvid', AAC_BR,
                  AAC_RATES, '*AAC', CH_ANY),
    (1, 3): video('mp4', 'mp4', SIZES_GENERAL, VBR_GENERAL, RATES_ANY, '*H264', AAC_BR,
                  AAC_RATES, '*AAC', CH_ANY),
    (1, 4): video('avi', 'avi', SIZES_GENERAL, VBR_GENERAL, RATES_ANY, 'MSMPEG4,*MPEG-4,Xvid',
                  MP3_BR, MP3_RATES, '*MP3', CH_TWO),
    (1, 5): video('asf', 'wmv', '320x240,*640x480,720x480,720x576,1280x720', VBR_GENERAL,
                  RATES_ANY, 'WMV1,*WMV2', WMA_BR, WMA_RATES, 'WMA1,*WMA2', CH_TWO),
    (1, 6): video('avi', 'avi', SIZES_GENERAL, VBR_GENERAL, RATES_ANY, '*MPEG-4', MP3_BR,
                  MP3_RATES, '*MP3', CH_TWO),
    (1, 7): video('avi', 'avi', SIZES_GENERAL, VBR_GENERAL, RATES_ANY, '*Xvid', MP3_BR,
                  MP3_RATES, '*MP3', CH_TWO),
    # DV knows one frame size and rate per norm, and 48 kHz stereo 16-bit PCM.
    (1, 8): video('dv', 'dv', '*720x480', '*25000', '*29.97', '*DVVIDEO', '*1536', '*48000',
                  '*PCM_S16', CH_STEREO),
    (1, 9): video('dv', 'dv', '*720x576', '*25000', '*25', '*DVVIDEO', '*1536', '*48000',
                  '*PCM_S16', CH_STEREO),
    (2, 0): audio('mp3', 'mp3', MP3_BR, MP3_RATES, '*MP3', CH_TWO),
    (2, 1): audio('adts', 'aac', AAC_BR, AAC_RATES, '*AAC', CH_ANY),
    (2, 2): audio('ipod', 'm4a', AAC_BR, AAC_RATES, '*AAC', CH_ANY),
    (2, 3): audio('asf', 'wma', WMA_BR, WMA_RATES, 'WMA1,*WMA2', CH_TWO),
    (2, 4): audio('wav', 'wav', '*as source', 'as source,8000,11025,16000,22050,32000,*44100,48000',
                  '*PCM_S16,PCM_ALAW,PCM_MULAW,ADPCM_MS,ADPCM_IMA_WAV', CH_TWO),
    (2, 5): audio('ogg', 'ogg', '64,80,96,112,*128,160,192,224,256', '22050,32000,*44100,48000',
                  '*OGG', CH_ANY),
    (2, 6): audio('ac3', 'ac3', AC3_BR, '32000,44100,*48000', '*AC-3', CH_TWO),
}

# ---------------------------------------------------------------- the video edition's devices


def mp4dev(fmt, sizes, vbr, venc, rates='15,23.976,25,*29.97', abr='64,96,*128,160',
           srates='22050,32000,*44100,48000'):
    return video(fmt, 'mp4', sizes, vbr, rates, venc, abr, srates, '*AAC', CH_TWO)


def avidev(sizes, vbr, venc, rates='15,20,24,25,*29.97,30', abr='64,96,*128,160,192',
           srates='22050,32000,*44100,48000'):
    return video('avi', 'avi', sizes, vbr, rates, venc, abr, srates, '*MP3', CH_TWO)


def wmvdev(sizes, vbr, rates='15,20,25,*29.97,30', abr='48,64,96,*128,160',
           srates='22050,32000,*44100,48000'):
    return video('asf', 'wmv', sizes, vbr, rates, 'WMV1,*WMV2', abr, srates, 'WMA1,*WMA2',
                 CH_TWO)


def movdev(sizes, vbr, venc):
    return video('mov', 'mov', sizes, vbr, '15,23.976,25,*29.97', venc, '64,96,*128,160',
                 '22050,32000,*44100,48000', '*AAC', CH_TWO)


def phone(fmt, venc, sizes='128x96,*176x144,352x288'):
    return video(fmt, '3gp', sizes, '64,96,*128,192,256,384', '10,12,*15,20,25,29.97',
                 venc, '4.75,5.15,5.9,6.7,7.4,7.95,10.2,*12.2', '*8000', '*AMR_NB', CH_MONO)


IPOD_SIZES = '*320x240,640x480'
VIDEO = {}
for pos, p in enumerate([
        mp4dev('ipod', IPOD_SIZES, '384,512,*768,1000,1500', '*MPEG-4,H264'),
        mp4dev('ipod', IPOD_SIZES, '384,512,*768,1000,1500', '*H264,MPEG-4'),
        mp4dev('ipod', '*320x240', '512,768,*1000', '*MPEG-4'),
        mp4dev('ipod', '*320x240', '384,*768,1000', '*MPEG-4'),
        mp4dev('ipod', '*320x240', '*384,512,768', '*MPEG-4', abr='*64,96,128'),
        mp4dev('mp4', '*480x320,320x240', '768,1000,*1500', '*MPEG-4,H264'),
        mp4dev('mp4', '*480x320', '512,*1000,1500', '*MPEG-4,H264'),
        mp4dev('mp4', '*320x240', '512,*768,1000', '*MPEG-4,H264'),
        mp4dev('mp4', '*480x320,640x360', '768,*1000,1500', '*MPEG-4,H264')]):
    VIDEO[(0, pos)] = p
for pos, p in enumerate([
        mp4dev('mp4', '*480x320,320x240', '768,1000,*1500', '*MPEG-4,H264'),
        mp4dev('mp4', '*480x320,640x360', '768,*1000,1500', '*MPEG-4,H264'),
        mp4dev('mp4', '*480x320,320x240', '512,*768,1000', '*MPEG-4,H264'),
        mp4dev('mp4', '*640x480,720x480', '1000,*1500,2000', '*MPEG-4,H264'),
        mp4dev('mp4', '*720x576,640x480', '1000,*1500,2000', '*MPEG-4,H264', rates='*25,29.97')]):
    VIDEO[(1, pos)] = p
for pos, p in enumerate([
        mp4dev('mp4', '*640x480', '1500,2000,*2500', '*MPEG-4'),
        mp4dev('mp4', '*640x480', '1000,*1500,2000', '*MPEG-4'),
        mp4dev('mp4', '*640x480', '512,*768,1000', '*MPEG-4'),
        mp4dev('mp4', '*320x240', '384,*512,768', '*H264'),
        mp4dev('mp4', '*640x480', '1000,*1500,2000', '*H264'),
        mp4dev('mp4', '*1280x720', '2000,3000,*4000,5000', '*H264')]):
    VIDEO[(2, pos)] = p
VIDEO[(3, 0)] = mp4dev('mp4', '*480x320,320x240', '384,512,*768', '*MPEG-4,H264')
PSP_SIZES = '*320x240,368x208,480x272'
for pos, p in enumerate([
        mp4dev('psp', PSP_SIZES, '768,*1000,1500', '*MPEG-4', srates='*48000,44100'),
        mp4dev('psp', PSP_SIZES, '512,*768,1000', '*MPEG-4', srates='*48000,44100'),
        mp4dev('psp', PSP_SIZES, '*384,512', '*MPEG-4', srates='*48000,44100'),
        mp4dev('psp', '320x240,368x208,*480x272', '768,*1000,1500', '*H264', srates='*48000,44100'),
        mp4dev('psp', '*720x480', '1000,*1500,2000', '*MPEG-4,H264', srates='*48000,44100')]):
    VIDEO[(4, pos)] = p
for pos, p in enumerate([
        mp4dev('ps3', '*720x480,640x480', '1000,*1500,2000', '*MPEG-4,H264', srates='44100,*48000'),
        mp4dev('ps3', '*720x480,640x480', '1500,2000,*3000', '*MPEG-4,H264', srates='44100,*48000'),
        mp4dev('ps3', '*1280x720', '2000,3000,*4000', '*MPEG-4,H264', srates='44100,*48000'),
        mp4dev('ps3', '*1920x1080', '4000,6000,*8000', '*H264,MPEG-4', srates='44100,*48000')]):
    VIDEO[(5, pos)] = p
VIDEO[(6, 0)] = mp4dev('mp4', '*320x240,640x480', '512,*768,1000', '*MPEG-4')
VIDEO[(6, 1)] = mp4dev('mp4', '*320x240,640x480', '512,*768,1000', '*H264')
VIDEO[(6, 2)] = wmvdev('*320x240,640x480', '512,*768,1000')
VIDEO[(7, 0)] = mp4dev('mp4', '*320x240', '384,*512,768', '*MPEG-4')
VIDEO[(7, 1)] = mp4dev('mp4', '*320x240', '384,*512,768', '*H264')
VIDEO[(7, 2)] = wmvdev('*320x240', '384,*512,768')
VIDEO[(8, 0)] = mp4dev('mp4', '*320x240,480x272,640x480,720x480', '512,768,*1000,1500', '*H264')
VIDEO[(8, 1)] = mp4dev('mp4', '*320x240,480x272,640x480,720x480', '512,768,*1000,1500', '*MPEG-4')
VIDEO[(8, 2)] = wmvdev('*320x240,640x480', '512,*768,1000')
VIDEO[(8, 3)] = avidev('*320x240,480x272', '512,*768,1000', '*MPEG-4,Xvid')
VIDEO[(8, 4)] = avidev('*320x240,640x480', '512,*768,1000', '*MPEG-4,Xvid')
VIDEO[(8, 5)] = avidev('320x240,*640x480,720x480', '768,*1000,1500', '*MPEG-4,Xvid')
VIDEO[(8, 6)] = avidev('*480x272,640x480', '512,*768,1000', '*MPEG-4,Xvid')
VIDEO[(9, 0)] = mp4dev('mp4', '*320x240', '384,*512,768', '*H264')
VIDEO[(9, 1)] = mp4dev('mp4', '*320x240', '384,*512,768', '*MPEG-4')
for pos in range(2, 7):
    VIDEO[(9, pos)] = avidev('*320x240' if pos != 6 else '*480x272,320x240', '384,*512,768',
                             '*Xvid,MPEG-4')
VIDEO[(10, 0)] = mp4dev('mp4', '*320x240', '384,*512,768', '*H264')
VIDEO[(10, 1)] = mp4dev('mp4', '*320x240', '384,*512,768', '*MPEG-4')
VIDEO[(10, 2)] = wmvdev('*320x240', '384,*512,768')
for pos, sizes in zip(range(3, 10), ['*320x240', '*320x240', '*220x176', '*320x240',
                                     '*320x240', '*220x176', '*320x240,480x272']):
    VIDEO[(10, pos)] = avidev(sizes, '256,*384,512', '*Xvid,MPEG-4', rates='15,*20,24,25,29.97')
VIDEO[(11, 0)] = avidev('*224x176,320x240', '256,*384,512', '*Xvid,MPEG-4',
                        rates='*15,20,24,25,29.97')
VIDEO[(11, 1)] = wmvdev('*320x240,224x176', '256,*384,512')
VIDEO[(11, 2)] = mp4dev('mp4', '*320x240,224x176', '256,*384,512', '*MPEG-4')
VIDEO[(12, 0)] = wmvdev('640x480,*1280x720', '1500,*3000,5000')
VIDEO[(12, 1)] = avidev('640x480,*1280x720', '1500,*3000,5000', '*MPEG-4,Xvid')
VIDEO[(12, 2)] = mp4dev('mp4', '640x480,*1280x720', '1500,*3000,5000', '*H264,MPEG-4')
VIDEO[(13, 0)] = avidev('*640x480,320x240', '1000,*1500,2000', '*MPEG-4,Xvid')
VIDEO[(13, 1)] = movdev('*640x480,320x240', '1000,*1500,2000', '*MPEG-4,H264')
VIDEO[(14, 0)] = phone('3gp', '*H263')
VIDEO[(14, 1)] = phone('3gp', '*MPEG-4', sizes='128x96,*176x144,320x240,352x288')
VIDEO[(14, 2)] = phone('3g2', '*H263')
VIDEO[(14, 3)] = phone('3g2', '*MPEG-4', sizes='128x96,*176x144,320x240,352x288')
VIDEO[(14, 4)] = mp4dev('mp4', '*320x240,176x144', '256,*384,512', '*MPEG-4,H264',
                        rates='*15,20,25,29.97', abr='32,48,*64,96')
VIDEO[(14, 5)] = mp4dev('mp4', '*320x240,640x360', '384,*512,768', '*MPEG-4,H264',
                        rates='15,20,25,*29.97', abr='48,64,*96,128')
VIDEO[(15, 0)] = mp4dev('mp4', '*320x240,480x360', '256,*384,512', '*MPEG-4,H264',
                        rates='*15,20,25,29.97', abr='48,*64,96')
VIDEO[(16, 0)] = mp4dev('mp4', '*320x240,640x360', '384,*512,768', '*MPEG-4,H264',
                        rates='15,20,25,*29.97', abr='48,64,*96,128')
for pos, sizes in enumerate(['*320x240,240x320', '*640x480,480x640', '*320x240,240x320',
                             '*320x240,240x320', '*640x480,480x640', '*320x320,320x240',
                             '*640x480,480x640', '*320x240,640x480']):
    VIDEO[(17, pos)] = wmvdev(sizes, '256,*384,512,768', abr='32,48,*64,96,128')
VIDEO[(18, 0)] = movdev(SIZES_GENERAL, VBR_GENERAL, '*MPEG-4,H264')
VIDEO[(19, 0)] = video('flv', 'flv', '*320x240,400x300,480x360,640x480', '256,384,*512,768,1000',
                       '15,20,25,*29.97', '*FLV', '32,48,64,*96,128', '11025,22050,*44100',
                       '*MP3', CH_TWO)
VIDEO[(19, 1)] = video('swf', 'swf', '*320x240,400x300,480x360,640x480', '256,384,*512,768',
                       '12,15,*25', '*SWF', '32,48,64,*96,128', '11025,22050,*44100', '*MP3',
                       CH_TWO)
VIDEO[(20, 0)] = wmvdev('*320x240', '384,*512,768')
HD_SIZES = '*1280x720,1440x1080,1920x1080'
HD_VBR = '3000,4000,*5000,6000,8000,10000'
VIDEO[(21, 0)] = avidev(HD_SIZES, HD_VBR, '*MPEG-4,Xvid,MSMPEG4')
VIDEO[(21, 1)] = avidev(HD_SIZES, HD_VBR, '*MPEG-4')
VIDEO[(21, 2)] = video('mp4', 'mp4', HD_SIZES, HD_VBR, RATES_ANY, '*H264', AAC_BR, AAC_RATES,
                       '*AAC', CH_ANY)
VIDEO[(21, 3)] = movdev(HD_SIZES, HD_VBR, '*H264,MPEG-4')
VIDEO[(21, 4)] = wmvdev(HD_SIZES, HD_VBR)
VIDEO[(21, 5)] = video('mp4', 'mp4', HD_SIZES, HD_VBR, RATES_ANY, '*MPEG-4', AAC_BR, AAC_RATES,
                       '*AAC', CH_ANY)
VIDEO[(21, 6)] = avidev(HD_SIZES, HD_VBR, '*Xvid')
VIDEO[(21, 7)] = video('mpeg', 'mpg', HD_SIZES, '4000,6000,*8000', RATES_MPEG, '*MPEG2VIDEO',
                       '128,160,*192,224,256,320,384', '44100,*48000', '*MP2,AC-3', CH_TWO)
VIDEO[(21, 8)] = video('mpegts', 'ts', HD_SIZES, '4000,6000,*8000', RATES_MPEG, '*MPEG2VIDEO',
                       '128,160,*192,224,256,320,384', '44100,*48000', '*MP2,AC-3', CH_TWO)
# Disc standards: the target sets the muxer, rates and buffer sizes; the lists keep to values
# the standard allows.
VIDEO[(22, 0)] = video('ntsc-dvd', 'mpg', '*720x480,704x480,352x480,352x240', '4000,5000,*6000,8000',
                       '23.976,*29.97', '*MPEG2VIDEO', '128,192,224,256,320,*384,448',
                       '*48000', '*AC-3,MP2', CH_TWO)
VIDEO[(22, 1)] = video('pal-dvd', 'mpg', '*720x576,704x576,352x576,352x288', '4000,5000,*6000,8000',
                       '*25', '*MPEG2VIDEO', '128,192,224,256,320,*384,448', '*48000',
                       '*AC-3,MP2', CH_TWO)
VIDEO[(23, 0)] = video('ntsc-svcd', 'mpg', '*480x480', '1500,2000,*2040,2200', '23.976,*29.97',
                       '*MPEG2VIDEO', '64,128,192,*224,256,384', '*44100', '*MP2', CH_TWO)
VIDEO[(23, 1)] = video('pal-svcd', 'mpg', '*480x576', '1500,2000,*2040,2200', '*25',
                       '*MPEG2VIDEO', '64,128,192,*224,256,384', '*44100', '*MP2', CH_TWO)
VIDEO[(24, 0)] = video('ntsc-vcd', 'mpg', '*352x240', '*1150', '23.976,*29.97', '*MPEG1VIDEO',
                       '*224', '*44100', '*MP2', CH_STEREO)
VIDEO[(24, 1)] = video('pal-vcd', 'mpg', '*352x288', '*1150', '*25', '*MPEG1VIDEO', '*224',
                       '*44100', '*MP2', CH_STEREO)
# The general categories are the MKV edition's, under their own numbers.
for (cat, pos), p in MKV.items():
    VIDEO[(cat + 25, pos)] = p


def read_table(edition):
    """Category table of the edition from CategoryTable.cpp: [(number, name, [profiles])]."""
    src = open(os.path.join(HERE, 'CategoryTable.cpp'), encoding='utf-8').read()
    prefix = 'Mkv' if edition == 'mkv' else 'Video'
    # Profile lists are named kVideo<n>; the MKV edition's table reuses some of them.
    arrays = {}
    for m in re.finditer(r'constexpr std::array<const char\*, \d+> (k(?:Video|Mkv)\d+)\{\n(.*?)\n\};',
                         src, re.S):
        arrays[m.group(1)] = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(2))
    table = re.search(r'k%sTable\{\{\n(.*?)\n\}\};' % prefix, src, re.S).group(1)
    cats = []
    for m in re.finditer(r'\{(\d+), "([^"]*)", (k(?:Video|Mkv)\d+)\}', table):
        cats.append((int(m.group(1)), m.group(2), arrays[m.group(3)]))
    return cats


def entries_and_default(value):
    if value == 'null':
        return None, 0
    entries = value.split(',')
    marked = [i for i, e in enumerate(entries) if e.startswith('*')]
    if len(marked) != 1:
        sys.exit('exactly one default needed in %r' % value)
    return [e.lstrip('*') for e in entries], marked[0]


def stored(key, entry):
    if key == 'VideoEncoder':
        return VIDEO_LABELS[entry.lower()]
    if key == 'AudioEncoder':
        return AUDIO_LABELS[entry.lower()]
    if key == 'Channel':
        return CHANNEL_LABELS[entry]
    if key == 'Volume':
        return str(int(entry[:-1]) * 256 // 100)
    return entry


def write(edition, profiles, catalogue_name, settings_name):
    cats = read_table(edition)
    cat_lines = []
    set_lines = []
    first = cats[0][2][0]
    # The preview starts at full volume for a new user; without the key it would start silent.
    set_lines += ['[settings]', 'FormatCode=0', 'FormatName=' + first, 'volume=128', '']
    for number, _, names in cats:
        for pos, name in enumerate(names):
            code = number * 100 + pos
            p = profiles.get((number, pos))
            if p is None:
                sys.exit('no data for %d %s' % (code, name))
            section = '[formatInfo%d]' % code
            cat_lines += ['; ' + name, section, 'Format=' + p['Format'], 'FileExt=' + p['FileExt']]
            set_lines += [section]
            indexes = []
            for key in LIST_KEYS:
                entries, default = entries_and_default(p[key])
                cat_lines.append('%s=%s' % (key, 'null' if entries is None else ','.join(entries)))
                if entries is None:
                    continue
                indexes.append('i%s=%d' % (key, default))
                set_lines.append('para%s=%s' % (key, stored(key, entries[default])))
            cat_lines += indexes + ['']
            set_lines += indexes
            if p['VideoEncoder'] != 'null':
                set_lines.append('paraZoom=lbox')
            set_lines.append('')
    with open(os.path.join(ROOT, 'data', catalogue_name), 'w', encoding='utf-8') as f:
        f.write('\n'.join(cat_lines))
    with open(os.path.join(ROOT, 'data', settings_name), 'w', encoding='utf-8') as f:
        f.write('\n'.join(set_lines))


write('mkv', MKV, 'quarnmkvformat.ini', 'quarnmkvconverter.ini')
write('video', VIDEO, 'quarnvideoformat.ini', 'quarnvideoconverter.ini')
