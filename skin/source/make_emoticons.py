#!/usr/bin/env python3
"""Draws the 20 emoticons of the emoticon picker as skin/emoticon_<name>.svg.

Each is a 24 x 24 drawing: most are a yellow face whose eyes, mouth and extras tell the mood;
the coffee, the rose and the hamburger are small pictures of their own.
Run from the repository root: python3 skin/source/make_emoticons.py
"""
import os

FACE = '<circle cx="12" cy="12" r="10.5" fill="#ffd54a" stroke="#d9a300" stroke-width="1"/>'
INK = 'stroke="#5a3b12" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" fill="none"'
DOT = '<circle cx="{x}" cy="{y}" r="1.4" fill="#5a3b12"/>'

EYES_DOTS = DOT.format(x=8.5, y=9.5) + DOT.format(x=15.5, y=9.5)
EYES_HAPPY = f'<path d="M6.5 10 Q8.5 7.5 10.5 10 M13.5 10 Q15.5 7.5 17.5 10" {INK}/>'
EYES_CLOSED = f'<path d="M6.5 9.5 Q8.5 11.5 10.5 9.5 M13.5 9.5 Q15.5 11.5 17.5 9.5" {INK}/>'
EYES_LINES = f'<path d="M6.8 9.8 H10.2 M13.8 9.8 H17.2" {INK}/>'
EYES_SQUINT = f'<path d="M7 8 L10 9.5 L7 11 M17 8 L14 9.5 L17 11" {INK}/>'
EYES_SPIRAL = (f'<circle cx="8.5" cy="9.5" r="2.4" {INK}/><circle cx="15.5" cy="9.5" r="2.4" {INK}/>'
               + DOT.format(x=8.5, y=9.5).replace('1.4', '0.8')
               + DOT.format(x=15.5, y=9.5).replace('1.4', '0.8'))
EYES_WINK = DOT.format(x=8.5, y=9.5) + f'<path d="M13.5 9.8 H17.5" {INK}/>'
EYES_SIDE = DOT.format(x=11, y=9.5) + DOT.format(x=17, y=9.5)
EYES_SAD = f'<path d="M6.5 8.5 L10 10 M17.5 8.5 L14 10" {INK}/>' + DOT.format(
    x=8.7, y=11) + DOT.format(x=15.3, y=11)
EYES_BIG = ('<circle cx="8.5" cy="9.5" r="2.6" fill="#ffffff" stroke="#5a3b12" stroke-width="1"/>'
            '<circle cx="15.5" cy="9.5" r="2.6" fill="#ffffff" stroke="#5a3b12" stroke-width="1"/>'
            + DOT.format(x=8.5, y=9.5) + DOT.format(x=15.5, y=9.5))
HEART = '<path d="M{x} {y} c-1.6-1.4-3-2.4-3-3.7 a1.5 1.5 0 0 1 3-0.6 a1.5 1.5 0 0 1 3 0.6 c0 1.3-1.4 2.3-3 3.7z" fill="#e5484d"/>'
EYES_HEARTS = HEART.format(x=8.5, y=11.5) + HEART.format(x=15.5, y=11.5)
BROWS_UP = f'<path d="M6.5 6 Q8.5 4.8 10.5 6 M13.5 6 Q15.5 4.8 17.5 6" {INK}/>'

MOUTH_SMILE = f'<path d="M7.5 14.5 Q12 18.5 16.5 14.5" {INK}/>'
MOUTH_GRIN = '<path d="M7 13.5 H17 Q16.5 19 12 19 Q7.5 19 7 13.5z" fill="#8a2d1c" stroke="#5a3b12" stroke-width="1"/>'
MOUTH_SMALL = f'<path d="M9.5 15 Q12 16.8 14.5 15" {INK}/>'
MOUTH_FLAT = f'<path d="M8.5 15.5 H15.5" {INK}/>'
MOUTH_SLY = f'<path d="M8 15 Q13 17.5 16.5 13.5" {INK}/>'
MOUTH_WAVY = f'<path d="M8 16 Q10 14.5 12 16 Q14 17.5 16 16" {INK}/>'
MOUTH_TONGUE = (f'<path d="M7.5 14.5 Q12 18 16.5 14.5" {INK}/>'
                '<path d="M11 16.6 Q11 19.5 13 19.5 Q15 19.5 14.6 16.3" fill="#ef6f7a" stroke="#5a3b12" stroke-width="0.8"/>')
MOUTH_SIDE = f'<path d="M11 15 Q14.5 17.5 17.5 14" {INK}/>'
MOUTH_FROWN = f'<path d="M8 17.5 Q12 13.5 16 17.5" {INK}/>'
MOUTH_WAIL = '<path d="M7.5 18.5 Q12 12.5 16.5 18.5z" fill="#8a2d1c" stroke="#5a3b12" stroke-width="1"/>'
MOUTH_KISS = '<path d="M12 13.5 q2.2 0.6 0 1.7 q2.2 0.6 0 1.8" stroke="#c9303a" stroke-width="1.4" fill="none" stroke-linecap="round"/>'
MOUTH_O = '<ellipse cx="12" cy="16" rx="2" ry="2.6" fill="#8a2d1c" stroke="#5a3b12" stroke-width="1"/>'
MOUTH_OPEN = '<ellipse cx="12" cy="16" rx="3" ry="1.8" fill="#8a2d1c" stroke="#5a3b12" stroke-width="1"/>'
MOUTH_X = f'<path d="M10.3 14.3 L13.7 17.7 M13.7 14.3 L10.3 17.7" {INK}/>'

BLUSH = ('<ellipse cx="6.5" cy="13.5" rx="1.8" ry="1" fill="#f28b82" opacity="0.8"/>'
         '<ellipse cx="17.5" cy="13.5" rx="1.8" ry="1" fill="#f28b82" opacity="0.8"/>')
TEAR = '<path d="M{x} 11.5 q-1.3 2.2 0 3 q1.3-0.8 0-3z" fill="#4aa3f0"/>'
QUESTION = '<path d="M19 2.5 q2.5 0 2.5 2 q0 1.4-1.5 2 v1" stroke="#2d8cf0" stroke-width="1.3" fill="none" stroke-linecap="round"/><circle cx="20" cy="9.4" r="0.8" fill="#2d8cf0"/>'
KISS_HEART = HEART.format(x=19.5, y=8).replace('#e5484d', '#e5484d" opacity="0.9')

COFFEE = ('<path d="M4 9 H16 V15 Q16 20 10 20 Q4 20 4 15z" fill="#ffffff" stroke="#6b4a2b" stroke-width="1.2"/>'
          '<path d="M16 11 Q20 11 20 13.5 Q20 16 16 16" fill="none" stroke="#6b4a2b" stroke-width="1.2"/>'
          '<path d="M5 10.5 H15" stroke="#6b4a2b" stroke-width="1.6"/>'
          '<path d="M7.5 3.5 q-1 1.2 0 2.4 q1 1.2 0 2.4 M11.5 3.5 q-1 1.2 0 2.4 q1 1.2 0 2.4" stroke="#9aa3ad" stroke-width="1" fill="none" stroke-linecap="round"/>'
          '<path d="M3 21.5 H17" stroke="#6b4a2b" stroke-width="1.2" stroke-linecap="round"/>')
ROSE = ('<path d="M12 12 V22" stroke="#3f8f3a" stroke-width="1.4" stroke-linecap="round"/>'
        '<path d="M12 17 Q8 15 7 17.5 Q10 19 12 17z M12 19 Q16 17 17 19.5 Q14 21 12 19z" fill="#3f8f3a"/>'
        '<path d="M6.5 6.5 Q6.5 2.5 12 2.5 Q17.5 2.5 17.5 6.5 Q17.5 12 12 12 Q6.5 12 6.5 6.5z" fill="#e5484d" stroke="#a8242b" stroke-width="0.9"/>'
        '<path d="M9.5 6.5 Q12 4 14.5 6.5 Q12 9.5 9.5 6.5z M8.5 8.5 Q12 11 15.5 8.5" stroke="#a8242b" stroke-width="0.9" fill="none"/>')
BURGER = ('<path d="M3.5 10 Q3.5 4 12 4 Q20.5 4 20.5 10z" fill="#e8a33d" stroke="#a86a14" stroke-width="0.9"/>'
          '<circle cx="9" cy="7" r="0.5" fill="#fff3c4"/><circle cx="12.5" cy="6" r="0.5" fill="#fff3c4"/><circle cx="15" cy="7.5" r="0.5" fill="#fff3c4"/>'
          '<path d="M3 11.5 Q6 10 9 11.5 Q12 13 15 11.5 Q18 10 21 11.5 V12.5 H3z" fill="#5fb84f"/>'
          '<rect x="3.5" y="12.5" width="17" height="3" rx="1.2" fill="#7a3e1d"/>'
          '<path d="M3 15.5 H21 L19.5 17 H4.5z" fill="#f2c230"/>'
          '<path d="M3.5 17 H20.5 Q20.5 20.5 16.5 20.5 H7.5 Q3.5 20.5 3.5 17z" fill="#e8a33d" stroke="#a86a14" stroke-width="0.9"/>')

EMOTICONS = {
    'smile': FACE + EYES_DOTS + MOUTH_SMILE,
    'deyi': FACE + EYES_HAPPY + MOUTH_GRIN,
    'xiuse': FACE + EYES_CLOSED + MOUTH_SMALL + BLUSH,
    'wuliao': FACE + EYES_SPIRAL + MOUTH_FLAT,
    'huaixiao': FACE + EYES_SQUINT + MOUTH_SLY,
    'yihuo': FACE + EYES_DOTS + MOUTH_WAVY + QUESTION,
    'tiaopi': FACE + EYES_WINK + MOUTH_TONGUE,
    'muna': FACE + EYES_LINES + MOUTH_FLAT,
    'kafei': COFFEE,
    'cemianweixiao': FACE + EYES_SIDE + MOUTH_SIDE,
    'meigui': ROSE,
    'feichangbeishang': FACE + EYES_SAD + MOUTH_WAIL + TEAR.format(x=6.5) + TEAR.format(x=17.5),
    'beishang': FACE + EYES_DOTS + MOUTH_FROWN,
    'kuqi': FACE + EYES_DOTS + MOUTH_FROWN + TEAR.format(x=7),
    'jiewen': FACE + EYES_CLOSED + MOUTH_KISS + KISS_HEART,
    'youjianchuanqing': FACE + EYES_HEARTS + MOUTH_SMILE,
    'hanbaobao': BURGER,
    'shenme': FACE + BROWS_UP + EYES_DOTS + MOUTH_OPEN,
    'jingqi': FACE + EYES_BIG + MOUTH_O,
    'xiangwen': FACE + EYES_CLOSED + MOUTH_X + BLUSH,
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    for name, body in EMOTICONS.items():
        path = os.path.join(folder, f'emoticon_{name}.svg')
        with open(path, 'w', encoding='utf-8') as out:
            out.write('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" '
                      'viewBox="0 0 24 24">\n  ' + body + '\n</svg>\n')


if __name__ == '__main__':
    main()
