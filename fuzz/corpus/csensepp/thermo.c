/* Oven controller.

   The timer interrupt gives the control tick. On each tick the main loop takes the next reading
   of the temperature sensor (here a recorded run of its ADC values in a ROM table, walked by a
   pointer), converts it to tenths of a degree through the sensor's calibration table (linear
   between the table's points), smooths it with a first-order filter, and runs the controller's
   state machine: preheat at full power, hold the set point with a proportional heater duty,
   cut the heater and raise the alarm on overheating, and come back once the oven has cooled.
   Minimum, maximum and mean of every 16 ticks are kept, and the energy the heater used.
   Port A shows the state (bits 4-5), the heater (bit 0) and the alarm (bit 1). */
#include "board.h"            /* the chip's registers and timer rate */

#pragma vector timer_isr @ 0x08

/* ---------------------------------------------------------------- time base */

#pragma rambank0
bit tick_due;                 /* set by the timer interrupt, taken by the main loop */
#pragma norambank

unsigned int ticks;           /* timer interrupts since the start */
unsigned int steps;           /* control ticks handled by the main loop */

void timer_isr(void)
{
    ticks++;
    tick_due = 1;
}

/* ---------------------------------------------------------------- the sensor */

#define TRACE_LENGTH 32

/* ADC readings of a recorded run: the oven warms up, overshoots, and an open door cools it. */
const unsigned char adc_trace[TRACE_LENGTH] = {
    30, 42, 55, 69, 84, 98, 111, 122, 131, 138, 143, 147, 150, 152, 154, 158,
    165, 176, 190, 204, 216, 226, 232, 230, 222, 205, 180, 150, 128, 126, 134, 141
};

const unsigned char *sample;  /* the next reading of the trace */
unsigned char position;       /* its place in the trace */

/* The sensor from the start of its trace. (A pointer to constant data is a table pointer once
   a table's address is stored in it: this comes before the reads.) */
void sensor_start(void)
{
    sample = adc_trace;
    position = 0;
}

unsigned char read_adc(void)
{
    unsigned char raw;
    raw = *sample;
    position++;
    if (position == TRACE_LENGTH)
        sensor_start();
    else
        sample++;
    return raw;
}

/* ---------------------------------------------------------------- calibration */

#define CAL_POINTS 9

/* The sensor's calibration: ADC reading and temperature in tenths of a degree at each point. */
const unsigned char cal_raw[CAL_POINTS] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
constant int cal_tenths[CAL_POINTS] = {-400, -150, 100, 380, 690, 1030, 1400, 1800, 2500};

/* Tenths of a degree for a reading: the segment of the table that holds it, then linear
   between its two points. */
int to_tenths(unsigned char raw)
{
    unsigned char i;
    unsigned char r0, r1;
    int t0, t1;
    long span;
    i = 1;
    while (i < CAL_POINTS - 1) {
        r1 = cal_raw[i];
        if (raw < r1)
            break;
        i++;
    }
    r0 = cal_raw[i - 1];
    r1 = cal_raw[i];
    t0 = cal_tenths[i - 1];
    t1 = cal_tenths[i];
    span = t1 - t0;
    span = span * (raw - r0);
    span = span / (r1 - r0);
    return t0 + span;
}

/* ---------------------------------------------------------------- the filter */

#pragma rambank0
bit filter_ready;             /* the filter holds a value */
#pragma norambank

#define FILTER_GAIN 0.25

float filtered;               /* degrees, smoothed */

/* The filtered temperature in tenths of a degree. */
int filter(int tenths)
{
    float now;
    float diff;
    int result;
    now = tenths;
    now = now * 0.1;
    if (!filter_ready) {
        filtered = now;
        filter_ready = 1;
    } else {
        diff = now - filtered;
        diff = diff * FILTER_GAIN;
        filtered = filtered + diff;
    }
    now = filtered * 10.0;
    result = (int)now;
    return result;
}

/* ---------------------------------------------------------------- statistics */

struct stats {
    int min;
    int max;
    long sum;
    unsigned int count;
};

struct stats live;            /* the current block of 16 ticks */
struct stats last;            /* the block before it */
int last_mean;

void stats_clear(struct stats *s)
{
    s->min = 32767;
    s->max = -32767;
    s->sum = 0;
    s->count = 0;
}

void stats_add(struct stats *s, int tenths)
{
    if (tenths < s->min)
        s->min = tenths;
    if (tenths > s->max)
        s->max = tenths;
    s->sum += tenths;
    s->count++;
}

int stats_mean(const struct stats *s)
{
    long mean;
    if (s->count == 0)
        return 0;
    mean = s->sum / s->count;
    return mean;
}

/* ---------------------------------------------------------------- the controller */

#define ST_PREHEAT 0
#define ST_HOLD    1
#define ST_ALARM   2
#define ST_COOL    3

#define SET_POINT  1200       /* tenths of a degree */
#define NEAR_BAND  60         /* preheat ends this close below the set point */
#define OVERHEAT   250        /* this far above the set point raises the alarm */
#define HEATER_W   1800       /* the heater's power in watts */

struct controller {
    unsigned char state;
    unsigned char duty;       /* heater duty in percent */
    unsigned int in_state;    /* ticks in the current state */
    signed char trend;        /* -1 falling, 0 steady, 1 rising */
};

struct controller ctl;
int previous;                 /* the filtered temperature of the tick before */
unsigned char alarms;         /* alarms raised */
unsigned long energy;         /* watt-ticks the heater used */

void enter(struct controller *c, unsigned char state)
{
    c->state = state;
    c->in_state = 0;
}

/* The proportional duty for a temperature below the set point: 1 % per 0.3 degree, 0 to 100. */
unsigned char hold_duty(int tenths)
{
    int error;
    error = SET_POINT - tenths;
    if (error <= 0)
        return 0;
    if (error >= 300)
        return 100;
    return error / 3;
}

void control(struct controller *c, int tenths)
{
    if (tenths > previous)
        c->trend = 1;
    else if (tenths < previous)
        c->trend = -1;
    else
        c->trend = 0;
    previous = tenths;
    c->in_state++;
    switch (c->state) {
    case ST_PREHEAT:
        c->duty = 100;
        if (tenths >= SET_POINT - NEAR_BAND)
            enter(c, ST_HOLD);
        break;
    case ST_HOLD:
        c->duty = hold_duty(tenths);
        if (tenths >= SET_POINT + OVERHEAT) {
            enter(c, ST_ALARM);
            alarms++;
            c->duty = 0;
        } else if (tenths < SET_POINT - 4 * NEAR_BAND) {
            enter(c, ST_PREHEAT);
        }
        break;
    case ST_ALARM:
        c->duty = 0;
        if (c->trend < 0)
            enter(c, ST_COOL);
        break;
    default:
        c->duty = 0;
        if (tenths < SET_POINT)
            enter(c, ST_HOLD);
        break;
    }
    energy += (unsigned long)c->duty * (HEATER_W / 100);
}

/* ---------------------------------------------------------------- main */

void show(const struct controller *c)
{
    unsigned char out;
    out = c->state << 4;
    if (c->duty != 0)
        out |= 0x01;
    if (c->state == ST_ALARM)
        out |= 0x02;
    PA = out;
}

void step(void)
{
    unsigned char raw;
    int tenths;
    int smooth;
    raw = read_adc();
    tenths = to_tenths(raw);
    smooth = filter(tenths);
    stats_add(&live, smooth);
    if (live.count == 16) {
        last = live;
        last_mean = stats_mean(&last);
        stats_clear(&live);
    }
    control(&ctl, smooth);
    show(&ctl);
    steps++;
}

void main(void)
{
    PAC = 0;
    sensor_start();
    stats_clear(&live);
    enter(&ctl, ST_PREHEAT);
    TMRC = TIMER_RATE;
    INTC0 = 0x05;             /* the timer interrupt and EMI */
    for (;;) {
        if (tick_due) {
            tick_due = 0;
            step();
        }
        _clrwdt();
    }
}
