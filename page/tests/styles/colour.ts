// Colours as the style sheet writes them (#rgb, #rgba, #rrggbb, #rrggbbaa) and how far apart two
// of them read, by the relative luminance and contrast ratio of WCAG 2.
export interface Rgba {
  r: number;
  g: number;
  b: number;
  /** Opacity, 0 to 1. */
  a: number;
}

export function rgba(text: string): Rgba {
  const hex = text.trim().match(/^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i)?.[1];
  if (!hex) throw new Error(`not a colour the style sheet writes: ${JSON.stringify(text)}`);
  const digits = hex.length <= 4 ? [...hex].map((d) => d + d) : hex.match(/../g)!;
  const [r, g, b, a = 255] = digits.map((d) => parseInt(d, 16));
  return { r, g, b, a: a / 255 };
}

export function luminance({ r, g, b }: Rgba): number {
  const linear = (channel: number) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/** From 1 (the same) to 21 (black on white); only opaque colours have one ratio. */
export function contrast(one: Rgba, other: Rgba): number {
  if (one.a < 1 || other.a < 1) throw new Error('contrast of a see-through colour depends on what is behind it');
  const [light, dark] = [luminance(one), luminance(other)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}
