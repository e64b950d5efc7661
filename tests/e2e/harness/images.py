"""Screenshots of the session's X server and simple checks on them (ImageMagick)."""

import subprocess

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
TOOL_TIMEOUT_S = 30


def _run(argv, env=None):
    done = subprocess.run(argv, env=env, capture_output=True, timeout=TOOL_TIMEOUT_S, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({done.returncode}): "
                           f"{done.stderr.decode(errors='replace').strip()}")
    return done.stdout.decode().strip()


def screenshot(env, path, window="root"):
    """Writes a PNG of the whole screen (or of window id `window`) to `path`."""
    target = window if window == "root" else hex(int(window))
    _run(["import", "-window", target, f"png:{path}"], env=env)
    with open(path, "rb") as f:
        if f.read(len(PNG_SIGNATURE)) != PNG_SIGNATURE:
            raise RuntimeError(f"{path} is not a PNG")
    return path


def image_size(path):
    """(width, height) of an image file."""
    width, height = _run(["identify", "-format", "%w %h", f"{path}[0]"]).split()
    return int(width), int(height)


def standard_deviation(path):
    """The standard deviation of the image's pixels, 0 to 1: 0 for a flat,
    single-colour image (an empty screen, a window that never drew)."""
    return float(_run(["convert", path, "-format", "%[fx:standard_deviation]", "info:"]))


def is_flat(path):
    return standard_deviation(path) == 0.0
