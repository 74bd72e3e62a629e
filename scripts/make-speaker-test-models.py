#!/usr/bin/python3
"""Writes small stand-in speaker-labelling nets for the tests and the benchmark.

They have the inputs and outputs of the real models (a pyannote-style segmentation net: samples
[batch, 1, samples] to powerset log-probabilities [batch, frames, 7], one frame per 270 samples over a
991-sample receptive field; a WeSpeaker-style embedding net: filter-bank features [batch, frames, 80] to
[batch, 256]) but no trained weights:
  - segmentation: a frame is speaker 0 alone when its mean power is above about -39 dBFS (RMS 0.011),
    else silent;
  - embedding: each band's mean square over the frames, through a fixed random projection.
Variants for the tests: "five-classes" gives 5 scores per frame instead of 7.
Variant for the benchmark: "full-size" has the real models' sizes and layer mix with random weights, so that
inference costs what it costs with the real files:
  - segmentation (about 1.5 million parameters): a convolutional front end (80 filters of 251 samples every
    10, then two convolutions of 60 channels, each with max pooling and instance normalisation), four
    bidirectional LSTM layers of 128, two linear layers of 128 and the classifier; its frames are the small
    net's (589 for 10 s). The classifier's bias favours the two single-speaker classes, so that a window holds
    two speakers taking turns, as in a conversation;
  - embedding (about 6.6 million parameters): a residual convolutional net (blocks of 3, 4, 6, 3 at 32, 64,
    128, 256 channels) over the filter banks, mean and standard deviation over time, and a linear layer to
    256 dimensions.

Usage: make-speaker-test-models.py OUTPUT_FOLDER [--variant five-classes|full-size]
Needs Debian's python3-onnx (and numpy), so it runs under /usr/bin/python3.
"""
import argparse
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
RECEPTIVE_FIELD = 991
FRAME_STEP = 270
BANDS = 80
DIMENSIONS = 256


def segmentation(classes):
    weights = np.zeros((1, classes), dtype=np.float32)
    bias = np.full((classes,), -100.0, dtype=np.float32)
    # log power below -9 (power 1.2e-4): silence; above: speaker 0 alone.
    weights[0, 0], bias[0] = -1.0, -9.0
    weights[0, 1], bias[1] = 1.0, 9.0
    initializers = [
        numpy_helper.from_array(np.full((1, 1, RECEPTIVE_FIELD), 1.0 / RECEPTIVE_FIELD, dtype=np.float32), "average"),
        numpy_helper.from_array(np.array([1e-6], dtype=np.float32), "floor"),
        numpy_helper.from_array(weights, "class_weights"),
        numpy_helper.from_array(bias, "class_bias"),
    ]
    nodes = [
        helper.make_node("Mul", ["input_values", "input_values"], ["power"]),
        helper.make_node("Conv", ["power", "average"], ["frame_power"], strides=[FRAME_STEP]),
        helper.make_node("Add", ["frame_power", "floor"], ["floored"]),
        helper.make_node("Log", ["floored"], ["log_power"]),
        helper.make_node("Transpose", ["log_power"], ["by_frame"], perm=[0, 2, 1]),
        helper.make_node("MatMul", ["by_frame", "class_weights"], ["scaled"]),
        helper.make_node("Add", ["scaled", "class_bias"], ["logits"]),
        helper.make_node("LogSoftmax", ["logits"], ["log_probabilities"], axis=-1),
    ]
    graph = helper.make_graph(
        nodes, "segmentation",
        [helper.make_tensor_value_info("input_values", TensorProto.FLOAT, ["batch", 1, "samples"])],
        [helper.make_tensor_value_info("log_probabilities", TensorProto.FLOAT, ["batch", "frames", classes])],
        initializers)
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="dorvik-tests")


def embedding():
    projection = np.random.default_rng(20261215).standard_normal((BANDS, DIMENSIONS)).astype(np.float32)
    nodes = [
        helper.make_node("Mul", ["fbank_features", "fbank_features"], ["squares"]),
        helper.make_node("ReduceMean", ["squares"], ["band_power"], axes=[1], keepdims=0),
        helper.make_node("MatMul", ["band_power", "projection"], ["embeddings"]),
    ]
    graph = helper.make_graph(
        nodes, "embedding",
        [helper.make_tensor_value_info("fbank_features", TensorProto.FLOAT, ["batch", "frames", BANDS])],
        [helper.make_tensor_value_info("embeddings", TensorProto.FLOAT, ["batch", DIMENSIONS])],
        [numpy_helper.from_array(projection, "projection")])
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="dorvik-tests")


def full_size_segmentation(rng):
    initializers, nodes = [], []

    def weight(name, shape, fan_in):
        initializers.append(numpy_helper.from_array(
            (rng.standard_normal(shape) / np.sqrt(fan_in)).astype(np.float32), name))
        return name

    def constant(name, values, dtype=np.float32):
        initializers.append(numpy_helper.from_array(np.asarray(values, dtype=dtype), name))
        return name

    def conv_block(x, name, channels, in_channels, kernel, stride, absolute=False):
        nodes.append(helper.make_node("Conv", [x, weight(name + "_w", (channels, in_channels, kernel), in_channels * kernel)]
                                      + ([] if absolute else [constant(name + "_b", np.zeros(channels))]),
                                      [name + "_conv"], strides=[stride]))
        y = name + "_conv"
        if absolute:
            nodes.append(helper.make_node("Abs", [y], [name + "_abs"]))
            y = name + "_abs"
        nodes.append(helper.make_node("MaxPool", [y], [name + "_pool"], kernel_shape=[3], strides=[3]))
        nodes.append(helper.make_node("InstanceNormalization", [name + "_pool", constant(name + "_scale", np.ones(channels)),
                                                                constant(name + "_shift", np.zeros(channels))], [name + "_norm"]))
        nodes.append(helper.make_node("LeakyRelu", [name + "_norm"], [name + "_out"], alpha=0.01))
        return name + "_out"

    nodes.append(helper.make_node("InstanceNormalization", ["input_values", constant("wav_scale", [1.0]), constant("wav_shift", [0.0])],
                                  ["normalised"]))
    x = conv_block("normalised", "sinc", 80, 1, 251, 10, absolute=True)
    x = conv_block(x, "conv1", 60, 80, 5, 1)
    x = conv_block(x, "conv2", 60, 60, 5, 1)
    nodes.append(helper.make_node("Transpose", [x], ["sequence"], perm=[2, 0, 1]))  # [frames, batch, 60]
    x, width, hidden = "sequence", 60, 128
    for layer in range(4):
        name = f"lstm{layer}"
        nodes.append(helper.make_node("LSTM", [x, weight(name + "_w", (2, 4 * hidden, width), width),
                                               weight(name + "_r", (2, 4 * hidden, hidden), hidden),
                                               constant(name + "_b", np.zeros((2, 8 * hidden)))],
                                      [name + "_y"], hidden_size=hidden, direction="bidirectional"))
        nodes.append(helper.make_node("Transpose", [name + "_y"], [name + "_t"], perm=[0, 2, 1, 3]))
        nodes.append(helper.make_node("Reshape", [name + "_t", constant("sequence_shape", [0, 0, 2 * hidden], np.int64)
                                                  if layer == 0 else "sequence_shape"], [name + "_out"]))
        x, width = name + "_out", 2 * hidden
    nodes.append(helper.make_node("Transpose", [x], ["by_frame"], perm=[1, 0, 2]))  # [batch, frames, 256]
    x = "by_frame"
    for layer, (inputs, outputs) in enumerate([(256, 128), (128, 128)]):
        name = f"linear{layer}"
        nodes.append(helper.make_node("MatMul", [x, weight(name + "_w", (inputs, outputs), inputs)], [name + "_mm"]))
        nodes.append(helper.make_node("Add", [name + "_mm", constant(name + "_b", np.zeros(outputs))], [name + "_add"]))
        nodes.append(helper.make_node("LeakyRelu", [name + "_add"], [name + "_out"], alpha=0.01))
        x = name + "_out"
    bias = np.full(7, -3.0)
    bias[1] = bias[2] = 0.0
    nodes.append(helper.make_node("MatMul", [x, weight("classifier_w", (128, 7), 128)], ["classifier_mm"]))
    nodes.append(helper.make_node("Add", ["classifier_mm", constant("classifier_b", bias)], ["logits"]))
    nodes.append(helper.make_node("LogSoftmax", ["logits"], ["log_probabilities"], axis=-1))
    graph = helper.make_graph(
        nodes, "segmentation",
        [helper.make_tensor_value_info("input_values", TensorProto.FLOAT, ["batch", 1, "samples"])],
        [helper.make_tensor_value_info("log_probabilities", TensorProto.FLOAT, ["batch", "frames", 7])],
        initializers)
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="dorvik-tests")


def full_size_embedding(rng):
    initializers, nodes = [], []

    def conv(x, name, channels, in_channels, kernel, stride, gain=1.0):
        fan_in = in_channels * kernel * kernel
        initializers.append(numpy_helper.from_array(
            (gain * rng.standard_normal((channels, in_channels, kernel, kernel)) * np.sqrt(2.0 / fan_in)).astype(np.float32),
            name + "_w"))
        initializers.append(numpy_helper.from_array(np.zeros(channels, dtype=np.float32), name + "_b"))
        nodes.append(helper.make_node("Conv", [x, name + "_w", name + "_b"], [name], kernel_shape=[kernel, kernel],
                                      strides=[stride, stride], pads=[kernel // 2] * 4))
        return name

    def relu(x):
        nodes.append(helper.make_node("Relu", [x], [x + "_relu"]))
        return x + "_relu"

    initializers.append(numpy_helper.from_array(np.array([1], dtype=np.int64), "channel_axis"))
    nodes.append(helper.make_node("Transpose", ["fbank_features"], ["by_band"], perm=[0, 2, 1]))
    nodes.append(helper.make_node("Unsqueeze", ["by_band", "channel_axis"], ["image"]))  # [batch, 1, 80, frames]
    x = relu(conv("image", "stem", 32, 1, 3, 1))
    channels = 32
    for stage, (blocks, width) in enumerate([(3, 32), (4, 64), (6, 128), (3, 256)]):
        for block in range(blocks):
            name = f"stage{stage}_block{block}"
            stride = 2 if block == 0 and stage > 0 else 1
            y = relu(conv(x, name + "_a", width, channels, 3, stride))
            y = conv(y, name + "_b", width, width, 3, 1, gain=0.5)
            shortcut = conv(x, name + "_shortcut", width, channels, 1, stride) if stride != 1 or width != channels else x
            nodes.append(helper.make_node("Add", [y, shortcut], [name + "_sum"]))
            x, channels = relu(name + "_sum"), width
    # Statistics over time of every channel and band: [batch, 256 × 10, frames / 8] to [batch, 5120].
    initializers.append(numpy_helper.from_array(np.array([0, channels * 10, -1], dtype=np.int64), "pool_shape"))
    nodes += [
        helper.make_node("Reshape", [x, "pool_shape"], ["pooled_input"]),
        helper.make_node("ReduceMean", ["pooled_input"], ["mean"], axes=[2], keepdims=1),
        helper.make_node("Sub", ["pooled_input", "mean"], ["centred"]),
        helper.make_node("Mul", ["centred", "centred"], ["deviations"]),
        helper.make_node("ReduceMean", ["deviations"], ["variance"], axes=[2], keepdims=0),
        helper.make_node("Add", ["variance", "variance_floor"], ["floored_variance"]),
        helper.make_node("Sqrt", ["floored_variance"], ["deviation"]),
        helper.make_node("Squeeze", ["mean", "time_axis"], ["mean_flat"]),
        helper.make_node("Concat", ["mean_flat", "deviation"], ["statistics"], axis=1),
        helper.make_node("Gemm", ["statistics", "projection_w", "projection_b"], ["embeddings"]),
    ]
    initializers += [
        numpy_helper.from_array(np.array([1e-7], dtype=np.float32), "variance_floor"),
        numpy_helper.from_array(np.array([2], dtype=np.int64), "time_axis"),
        numpy_helper.from_array((rng.standard_normal((channels * 20, DIMENSIONS)) / np.sqrt(channels * 20)).astype(np.float32),
                                "projection_w"),
        numpy_helper.from_array(np.zeros(DIMENSIONS, dtype=np.float32), "projection_b"),
    ]
    graph = helper.make_graph(
        nodes, "embedding",
        [helper.make_tensor_value_info("fbank_features", TensorProto.FLOAT, ["batch", "frames", BANDS])],
        [helper.make_tensor_value_info("embeddings", TensorProto.FLOAT, ["batch", DIMENSIONS])],
        initializers)
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="dorvik-tests")


def save(model, path):
    onnx.checker.check_model(model)
    temporary = path + ".tmp"
    onnx.save(model, temporary)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--variant", choices=["standard", "five-classes", "full-size"], default="standard")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    if args.variant == "full-size":
        rng = np.random.default_rng(20261215)
        nets = full_size_segmentation(rng), full_size_embedding(rng)
    else:
        nets = segmentation(5 if args.variant == "five-classes" else 7), embedding()
    save(nets[0], os.path.join(args.output, "segmentation-community-1.onnx"))
    save(nets[1], os.path.join(args.output, "embedding_model.onnx"))


if __name__ == "__main__":
    main()
